/*
 * Drives the advanced article panel through its public calls and checks both what it displays and
 * what the asset service holds. Choosing or removing a photo only stages the change;
 * persist_after_save writes it, because a new article has no id before it is stored. The file
 * chooser and the code drawings are injected, so a test decides their outcome without a native
 * dialog. The panel and the test's own checks work on the same fixture services. The last test
 * runs the sequence through MaterialManagerDialog, whose save() has to bring about the storing.
 */
#include "presentation/assets/material_advanced_widget.h"

#include "application/assets/material_asset_api.h"
#include "application/inventory/inventory_api.h"
#include "article_pages_fixture.h"
#include "full_services_fixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTemporaryDir>

namespace almacenario {
namespace {

using testing::FullServices;
using testing::ModalDriver;

// A well-formed drawing, so a view whose renderer is valid has really been given one; a view left
// empty reports an invalid renderer.
const QByteArray TINY_SVG = QByteArrayLiteral(
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");

class MaterialAdvancedWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { testing::test_application(); }

    // Writes a real image, in the format QImage derives from the suffix of `name`, and returns its
    // full path. A failed save is recorded as a test failure but does not stop the test.
    QString image_file(const QString& name, QColor color = Qt::red) {
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(color);
        const QString path = files_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Goes straight to the inventory service, so the panel learns of the article only when a test
    // hands it over.
    Material article(const QString& sku) {
        return services_.authorized().inventory->create_material(
            {.sku = sku, .name = QStringLiteral("Artículo ") + sku, .unit_id = 1});
    }

    // Drawings that record which articles were drawn; an article in `undrawable` cannot be drawn.
    MaterialCodeDrawings drawings() {
        // The QR drawing succeeds for every id, which leaves the barcode as the one that can fail.
        return {.qr_svg = [](Id) { return TINY_SVG; },
                .barcode_svg =
                    [this](Id id) {
                        // Looked up at drawing time through `this`, so the fixture has to outlive
                        // the panel; the tests keep their panels local for that.
                        if (undrawable_.count(id) != 0) {
                            throw std::runtime_error("sin código de barras");
                        }
                        return TINY_SVG;
                    }};
    }

    // A widget whose photo chooser answers `file`.
    std::unique_ptr<MaterialAdvancedWidget> widget(const QString& file = {},
                                                   const PermissionSet& permissions = ALL_PERMISSIONS) {
        auto panel = std::make_unique<MaterialAdvancedWidget>(services_.authorized(permissions), drawings());
        // With the default empty `file` the chooser returns an empty path, the same answer
        // QFileDialog gives when the user cancels.
        panel->set_file_chooser([file](QWidget*, const QString&, const QString&) { return file; });
        panel->resize(600, 400);
        return panel;
    }

    // Asks the asset service itself, so the result does not depend on the panel's state or on the
    // has_photo flag of a Material copy.
    bool stored_photo(Id id) { return services_.services.assets->photo_data(id).has_value(); }

    // Declared first and therefore destroyed last: the image files are still there while the
    // services shut down.
    QTemporaryDir files_;
    FullServices services_;
    std::set<Id> undrawable_;
};

// Nothing is loaded into the panel here; a freshly built one already stands for a new article. The
// article is created only after the photo is chosen, as when a user fills in the form before
// saving.
TEST_F(MaterialAdvancedWidgetTest, APhotoChosenForANewArticleIsStoredOnceTheArticleIsSaved) {
    ModalDriver driver;
    auto panel = widget(image_file(QStringLiteral("foto.png")));
    EXPECT_EQ(panel->photo_area()->text(), QStringLiteral("Sin fotografía"));
    EXPECT_FALSE(panel->remove_button()->isEnabled());
    EXPECT_FALSE(panel->codes_shown());

    panel->choose_photo();
    ASSERT_TRUE(panel->photo_staged());
    EXPECT_TRUE(panel->has_unsaved_changes());
    EXPECT_TRUE(panel->remove_button()->isEnabled());
    EXPECT_FALSE(panel->photo_area()->pixmap().isNull());

    const Material created = article(QStringLiteral("N-1"));
    EXPECT_FALSE(stored_photo(created.id));  // staged only, until the save
    // The returned article carries the updated has_photo flag; `created` is a const copy and keeps
    // its old value.
    const Material saved = panel->persist_after_save(created);
    EXPECT_TRUE(saved.has_photo);
    EXPECT_TRUE(stored_photo(created.id));
    EXPECT_FALSE(panel->has_unsaved_changes());
    EXPECT_TRUE(panel->remove_button()->isEnabled());
    // The codes need an id, so they appear with the save, without a load_material call.
    EXPECT_TRUE(panel->codes_shown());
    EXPECT_TRUE(panel->qr_view()->renderer()->isValid());
    EXPECT_TRUE(driver.boxes.empty());
}

// One press of remove has to cover two photos: the red one that is only staged and the blue one
// already stored. Staging is dropped at once, while the stored photo goes at the save.
TEST_F(MaterialAdvancedWidgetTest, QuitarAfterChoosingAPhotoRemovesTheStoredOneAtSaveTime) {
    const Material material = article(QStringLiteral("E-1"));
    services_.services.assets->set_photo(material.id, image_file(QStringLiteral("antigua.png"), Qt::blue));
    auto panel = widget(image_file(QStringLiteral("nueva.png")));
    // Read again because `material` was copied before set_photo and knows nothing of the photo.
    panel->load_material(services_.services.inventory->get_material(material.id));
    EXPECT_TRUE(panel->remove_button()->isEnabled());
    EXPECT_FALSE(panel->photo_area()->pixmap().isNull());

    panel->choose_photo();
    panel->remove_photo();
    EXPECT_FALSE(panel->photo_staged());
    EXPECT_TRUE(panel->removal_requested());
    EXPECT_EQ(panel->photo_area()->text(), QStringLiteral("Sin fotografía"));
    EXPECT_FALSE(panel->remove_button()->isEnabled());
    EXPECT_TRUE(stored_photo(material.id));  // nothing written before the save

    const Material saved = panel->persist_after_save(services_.services.inventory->get_material(material.id));
    EXPECT_FALSE(saved.has_photo);
    EXPECT_FALSE(stored_photo(material.id));
    EXPECT_FALSE(panel->removal_requested());
}

// A staged photo belongs to the article on screen. If it survived the second load, the save would
// attach it to the wrong article, so both ids are checked.
TEST_F(MaterialAdvancedWidgetTest, LoadingAnotherArticleDropsWhatWasStaged) {
    const Material first = article(QStringLiteral("A-1"));
    const Material second = article(QStringLiteral("A-2"));
    auto panel = widget(image_file(QStringLiteral("foto.png")));
    panel->load_material(first);
    panel->choose_photo();
    panel->load_material(second);
    EXPECT_FALSE(panel->photo_staged());
    EXPECT_FALSE(panel->has_unsaved_changes());
    panel->persist_after_save(second);
    EXPECT_FALSE(stored_photo(first.id));
    EXPECT_FALSE(stored_photo(second.id));
}

TEST_F(MaterialAdvancedWidgetTest, AFileThatIsNotAnImageIsReportedAndNothingIsStaged) {
    // The suffix says PNG but the content is text, so the panel has to judge the data and not the
    // name.
    QFile junk(files_.filePath(QStringLiteral("nota.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("esto no es una imagen");
    junk.close();
    ModalDriver driver;
    auto panel = widget(junk.fileName());
    panel->load_material(article(QStringLiteral("J-1")));
    panel->choose_photo();
    // Polls instead of checking at once, since the message may come up after choose_photo has
    // returned.
    EXPECT_TRUE(testing::wait_until([&] { return !driver.boxes.empty(); }));
    EXPECT_FALSE(panel->photo_staged());
    EXPECT_EQ(panel->photo_area()->text(), QStringLiteral("Sin fotografía"));
    EXPECT_FALSE(panel->remove_button()->isEnabled());
}

// Codes are shown both or not at all: the QR drawing would succeed, yet the failing barcode leaves
// both views empty.
TEST_F(MaterialAdvancedWidgetTest, AnArticleWhoseCodeCannotBeDrawnShowsNoCodesAndNoMessage) {
    ModalDriver driver;
    const Material material = article(QStringLiteral("B-1"));
    // Has to come before load_material, which is when the codes are drawn.
    undrawable_.insert(material.id);
    auto panel = widget();
    panel->load_material(material);
    EXPECT_FALSE(panel->codes_shown());
    EXPECT_FALSE(panel->qr_view()->renderer()->isValid());
    EXPECT_FALSE(panel->barcode_view()->renderer()->isValid());
    // Lets queued events run, so that a message box opened late would still be caught by the next
    // check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(MaterialAdvancedWidgetTest, PhotoChoiceIsOfferedOnlyToASessionThatMayStoreIt) {
    // The first argument is the chooser's empty answer, the second an empty permission set.
    auto panel = widget({}, {});
    auto* choose = panel->findChild<QPushButton*>();
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Seleccionar foto")) {
            choose = button;
        }
    }
    ASSERT_NE(choose, nullptr);
    EXPECT_FALSE(choose->isEnabled());
    // The tooltip names the permission that is lacking, which tells the user why the button is
    // disabled.
    EXPECT_TRUE(choose->toolTip().contains(QStringLiteral("articles.manage")));
}

TEST_F(MaterialAdvancedWidgetTest, TheArticleManagerStoresTheNotesAndThePhotoOfANewArticle) {
    ModalDriver driver;
    MaterialManagerDialog dialog(services_.authorized());
    auto* panel = dialog.findChild<MaterialAdvancedWidget*>();
    ASSERT_NE(panel, nullptr);
    // The path is computed once, when the lambda is built, so the image exists before the chooser
    // is called.
    panel->set_file_chooser([path = image_file(QStringLiteral("foto.png"))](QWidget*, const QString&,
                                                                            const QString&) { return path; });
    dialog.code_field()->setText(QStringLiteral("M-1"));
    dialog.name_field()->setText(QStringLiteral("Manguito"));
    // The line break is part of the check: notes must reach the store as plain text with their
    // lines intact.
    const QString notes = QStringLiteral("Medida 1/4\nequivale a M-2");
    panel->notes_field()->setPlainText(notes);
    panel->choose_photo();
    // On failure the texts of the message boxes are printed, as they hold the reason the save was
    // refused.
    ASSERT_TRUE(dialog.save()) << driver.texts().join(QStringLiteral(" | ")).toStdString();

    ASSERT_TRUE(dialog.current_id().has_value());
    const Material stored = services_.services.inventory->get_material(*dialog.current_id());
    EXPECT_EQ(stored.notes, notes);
    EXPECT_TRUE(stored.has_photo);
    EXPECT_FALSE(panel->photo_area()->pixmap().isNull());
    EXPECT_FALSE(dialog.has_unsaved_changes());
}

}  // namespace
}  // namespace almacenario
