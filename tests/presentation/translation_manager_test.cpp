/*
 * Drives the translation manager over real Qt widgets and compares the texts they show with the
 * shipped catalogue. The fixture starts a test in Spanish, the language of the source texts, and
 * undoes its changes to the application afterwards. A test builds widgets with Spanish texts,
 * switches the language or starts a pass, and reads the widgets back; the expected words come from
 * the catalogue through one helper or stand written out. SampleWindow supplies both the places
 * that must follow the language and the user data that must stay. Some tests count passes, so the
 * order of event turns and counter readings matters there.
 */
#include "presentation/i18n/translation_manager.h"
#include "shell_test_support.h"

#include "presentation/components/status_pill.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/translation_hook.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

namespace almacenario {
namespace {

// These numbers serve twice: as the language argument of the catalogue's text() and as positions
// in LANGUAGE_NAMES. The test over every text slot switches to LANGUAGE_NAMES[4].code and then
// expects catalogue texts of language 4, so the two orders must stay the same.
constexpr int DE = 4;
constexpr int EN = 1;
constexpr int PT = 3;

// Looks up the expected text by its exact Spanish source. A source the catalogue lacks is recorded
// as a failure, and the source itself comes back so that the test can go on without reading an
// empty optional. Patterns return with their {} still in place; the caller fills in the value.
QString in(int language, const QString& source) {
    const TranslationCatalog& catalog = TranslationCatalog::shipped();
    const std::optional<int> index = catalog.exact_source(source);
    EXPECT_TRUE(index.has_value()) << source.toStdString();
    return index ? catalog.text(*index, language) : source;
}

// Holds the application's one manager for the length of a test. The manager and the language
// property belong to the application object, so a change made here reaches the whole process and
// TearDown has to undo it.
class TranslationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        // Other suites of this program expect no manager: one made here goes again after the test.
        made_here_ = current_translation_manager() == nullptr;
        // Hands back the manager already installed, if there is one, so made_here_ has to be
        // worked out before this call.
        manager_ = install_translation_manager(*QCoreApplication::instance());
        manager_->set_language(QStringLiteral("es"), false);
        // Works off what is already queued, so that tests which count passes or ask whether one is
        // pending start from a settled state.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The switch back needs a living manager, so it comes before the delete.
        manager_->set_language(QStringLiteral("es"), false);
        if (made_here_) {
            delete manager_;
        }
        // An invalid QVariant removes a dynamic property altogether, so later suites find no
        // language set rather than Spanish.
        QCoreApplication::instance()->setProperty(LANGUAGE_PROPERTY, QVariant());
    }

    testing::IsolatedSettings settings_;
    TranslationManager* manager_ = nullptr;
    bool made_here_ = false;
};

// Takes three labels through Spanish, German, English, French and back. The manager must remember
// the Spanish source of each label: German shows OK for Correcto, while a program text OK means
// Aceptar, so the shown word alone cannot tell which of the two it was.
TEST_F(TranslationManagerTest, ALabelFollowsTheProgramsTextsAndTheLanguage) {
    QLabel count(QStringLiteral("5 artículos"));
    QLabel status(QStringLiteral("Correcto"));
    QLabel accept(QStringLiteral("OK"));

    manager_->translate_all();
    EXPECT_EQ(accept.text(), QStringLiteral("Aceptar"));

    manager_->set_language(QStringLiteral("de"), false);
    EXPECT_EQ(count.text(), QStringLiteral("5 Artikel"));
    EXPECT_EQ(status.text(), QStringLiteral("OK"));

    // The program overwrites a German text with a Spanish one. The pass must notice that the label
    // no longer holds the translation and take the new text as its source; with the old source
    // kept, the label would show 5 Artikel again.
    count.setText(QStringLiteral("6 artículos"));
    manager_->translate_all();
    EXPECT_EQ(count.text(), QStringLiteral("6 Artikel"));

    manager_->set_language(QStringLiteral("en"), false);
    EXPECT_EQ(count.text(), QStringLiteral("6 items"));
    // The German "OK" is remembered as "Correcto", not read as "Aceptar".
    manager_->set_language(QStringLiteral("fr"), false);
    EXPECT_EQ(status.text(), QStringLiteral("Correct"));

    manager_->set_language(QStringLiteral("es"), false);
    EXPECT_EQ(count.text(), QStringLiteral("6 artículos"));
    EXPECT_EQ(status.text(), QStringLiteral("Correcto"));
    EXPECT_EQ(accept.text(), QStringLiteral("Aceptar"));
}

// A window with one widget of every kind the pass knows.
struct SampleWindow {
    // The same word often stands in two roles: Resumen is the label's text and the line edit's
    // content, Entrada is a list item and also a table cell, a tree item and a model cell. A pass
    // that went by the word and not by its place would fail the untouched() checks.
    SampleWindow() {
        window.setWindowTitle(QStringLiteral("Ficha de artículo"));
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QMenuBar(&window);
        menu = bar->addMenu(QStringLiteral("&Archivo"));
        close = menu->addAction(QStringLiteral("Cerrar aplicación"));
        close->setToolTip(QStringLiteral("Cerrar Almacenario"));
        close->setStatusTip(QStringLiteral("Salir"));
        refresh = menu->addAction(QStringLiteral("Actualizar"));
        languages = menu->addMenu(QStringLiteral("Idioma"));
        // The names go in by the order of LANGUAGE_NAMES, because untouched() pairs them up by
        // position.
        for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
            languages->addAction(language.native_name);
        }
        layout->setMenuBar(bar);

        label = new QLabel(QStringLiteral("Resumen"), &window);
        button = new QPushButton(QStringLiteral("Guardar"), &window);
        button->setToolTip(QStringLiteral("Buscar"));
        check = new QCheckBox(QStringLiteral("Mostrar inactivos"), &window);
        radio = new QRadioButton(QStringLiteral("Todas"), &window);
        group = new QGroupBox(QStringLiteral("Datos generales"), &window);
        line = new QLineEdit(QStringLiteral("Resumen"), &window);
        line->setPlaceholderText(QStringLiteral("Buscar unidad…"));
        text = new QTextEdit(&window);
        text->setPlaceholderText(QStringLiteral("Notas"));
        plain = new QPlainTextEdit(&window);
        plain->setPlaceholderText(QStringLiteral("Observaciones"));
        combo = new QComboBox(&window);
        // Both entries count as program texts as long as no limit is set on the combo box.
        // ACombosUserDataEntriesAreLeftAlone sets one and then expects Agotado to stay.
        combo->addItems({QStringLiteral("Todos los estados"), QStringLiteral("Agotado")});
        tabs = new QTabWidget(&window);
        tabs->addTab(new QWidget(tabs), QStringLiteral("Proveedores"));
        tabs->addTab(new QWidget(tabs), QStringLiteral("Movimientos"));
        list = new QListWidget(&window);
        list->addItems({QStringLiteral("Entrada"), QStringLiteral("Salida")});
        table = new QTableWidget(1, 2, &window);
        table->setHorizontalHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Cantidad")});
        table->setVerticalHeaderLabels({QStringLiteral("Fila")});
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Entrada")));
        tree = new QTreeWidget(&window);
        tree->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Código")});
        new QTreeWidgetItem(tree, {QStringLiteral("Entrada"), QStringLiteral("Salida")});
        // Unlike the table and tree widgets above, a plain view takes its header texts from a
        // separate model, so a translation has to be written into the model, and the tests read it
        // back from there.
        table_model.setHorizontalHeaderLabels({QStringLiteral("Categoría"), QStringLiteral("Unidad")});
        table_model.appendRow({new QStandardItem(QStringLiteral("Entrada")), new QStandardItem()});
        table_view = new QTableView(&window);
        table_view->setModel(&table_model);
        tree_model.setHorizontalHeaderLabels({QStringLiteral("Ubicación")});
        tree_view = new QTreeView(&window);
        tree_view->setModel(&tree_model);
        // The pill is given a status code, not a text. What it shows is Stock bajo, which
        // text_slots() lists as the source.
        pill = new StatusPill(QStringLiteral("bajo"), &window);
        for (QWidget* widget :
             std::initializer_list<QWidget*>{label, button, check, radio, group, line, text, plain, combo,
                                             tabs, list, table, tree, table_view, tree_view, pill}) {
            layout->addWidget(widget);
        }
    }

    // One place whose text must follow the language: a name for failure messages, a function that
    // reads the text now shown, and the Spanish source. Thanks to the function, a list built
    // before a switch still gives the current text after it.
    struct Slot {
        const char* name;
        std::function<QString()> shown;
        QString source;
    };
    // The functions hold this, so the sample must outlive the list. The sources repeat the
    // constructor's texts, and the two have to be changed together.
    std::vector<Slot> text_slots() const {
        return {
            {"window title", [this] { return window.windowTitle(); }, QStringLiteral("Ficha de artículo")},
            {"menu title", [this] { return menu->title(); }, QStringLiteral("&Archivo")},
            {"action text", [this] { return close->text(); }, QStringLiteral("Cerrar aplicación")},
            {"action tool tip", [this] { return close->toolTip(); }, QStringLiteral("Cerrar Almacenario")},
            {"action status tip", [this] { return close->statusTip(); }, QStringLiteral("Salir")},
            {"submenu title", [this] { return languages->title(); }, QStringLiteral("Idioma")},
            {"label", [this] { return label->text(); }, QStringLiteral("Resumen")},
            {"button", [this] { return button->text(); }, QStringLiteral("Guardar")},
            {"widget tool tip", [this] { return button->toolTip(); }, QStringLiteral("Buscar")},
            {"check box", [this] { return check->text(); }, QStringLiteral("Mostrar inactivos")},
            {"radio button", [this] { return radio->text(); }, QStringLiteral("Todas")},
            {"group box", [this] { return group->title(); }, QStringLiteral("Datos generales")},
            {"line placeholder", [this] { return line->placeholderText(); },
             QStringLiteral("Buscar unidad…")},
            {"text placeholder", [this] { return text->placeholderText(); }, QStringLiteral("Notas")},
            {"plain placeholder", [this] { return plain->placeholderText(); },
             QStringLiteral("Observaciones")},
            {"combo 0", [this] { return combo->itemText(0); }, QStringLiteral("Todos los estados")},
            {"combo 1", [this] { return combo->itemText(1); }, QStringLiteral("Agotado")},
            {"tab 0", [this] { return tabs->tabText(0); }, QStringLiteral("Proveedores")},
            {"tab 1", [this] { return tabs->tabText(1); }, QStringLiteral("Movimientos")},
            {"list 0", [this] { return list->item(0)->text(); }, QStringLiteral("Entrada")},
            {"list 1", [this] { return list->item(1)->text(); }, QStringLiteral("Salida")},
            {"table header", [this] { return table->horizontalHeaderItem(0)->text(); },
             QStringLiteral("Tipo")},
            {"table header 1", [this] { return table->horizontalHeaderItem(1)->text(); },
             QStringLiteral("Cantidad")},
            {"table row header", [this] { return table->verticalHeaderItem(0)->text(); },
             QStringLiteral("Fila")},
            {"tree header", [this] { return tree->headerItem()->text(0); }, QStringLiteral("Nombre")},
            {"tree header 1", [this] { return tree->headerItem()->text(1); }, QStringLiteral("Código")},
            {"table view header", [this] { return table_model.headerData(0, Qt::Horizontal).toString(); },
             QStringLiteral("Categoría")},
            {"tree view header", [this] { return tree_model.headerData(0, Qt::Horizontal).toString(); },
             QStringLiteral("Ubicación")},
            {"status pill", [this] { return pill->text(); }, QStringLiteral("Stock bajo")},
        };
    }

    // Contents, table cells and tree items are never translated; nor are the language names.
    std::vector<std::pair<QString, QString>> untouched() const {
        // These texts are copied at the time of the call, unlike the functions in text_slots(), so
        // untouched() has to be called again after each switch.
        std::vector<std::pair<QString, QString>> texts = {
            {line->text(), QStringLiteral("Resumen")},
            {table->item(0, 0)->text(), QStringLiteral("Entrada")},
            {tree->topLevelItem(0)->text(0), QStringLiteral("Entrada")},
            {table_model.item(0, 0)->text(), QStringLiteral("Entrada")},
        };
        const QList<QAction*> names = languages->actions();
        for (qsizetype index = 0; index < names.size(); ++index) {
            texts.emplace_back(names[index]->text(),
                               LANGUAGE_NAMES[static_cast<std::size_t>(index)].native_name);
        }
        return texts;
    }

    // Owns the widgets pointed to below through their parents. The models are declared after it
    // and so are destroyed first; Qt's item views let go of a model that is destroyed under them.
    QWidget window;
    QStandardItemModel table_model;
    QStandardItemModel tree_model;
    QMenu* menu = nullptr;
    QMenu* languages = nullptr;
    QAction* close = nullptr;
    QAction* refresh = nullptr;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QCheckBox* check = nullptr;
    QRadioButton* radio = nullptr;
    QGroupBox* group = nullptr;
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;
    QComboBox* combo = nullptr;
    QTabWidget* tabs = nullptr;
    QListWidget* list = nullptr;
    QTableWidget* table = nullptr;
    QTreeWidget* tree = nullptr;
    QTableView* table_view = nullptr;
    QTreeView* tree_view = nullptr;
    StatusPill* pill = nullptr;
};

TEST_F(TranslationManagerTest, APassTranslatesEveryKindOfTextSlotAndOnlyThose) {
    SampleWindow sample;
    // The spies start after the constructor has filled the widgets, so signals from the filling
    // are not counted.
    QSignalSpy combo_text(sample.combo, &QComboBox::currentTextChanged);
    QSignalSpy list_items(sample.list, &QListWidget::itemChanged);

    for (const int language : {DE, EN}) {
        manager_->set_language(LANGUAGE_NAMES[static_cast<std::size_t>(language)].code, false);
        for (const auto& slot : sample.text_slots()) {
            // Guards the next check: if the catalogue gave the Spanish word back, an untranslated
            // slot would pass unnoticed.
            EXPECT_NE(in(language, slot.source), slot.source) << slot.name;
            EXPECT_EQ(slot.shown(), in(language, slot.source)) << slot.name << " " << language;
        }
        for (const auto& [shown, expected] : sample.untouched()) {
            EXPECT_EQ(shown, expected);
        }
        // An action without a tool tip of its own shows its (translated) text.
        EXPECT_EQ(sample.refresh->toolTip(), in(language, QStringLiteral("Actualizar")));
    }
    // Back in Spanish the slots must hold their exact sources, including the ampersand of &Archivo
    // that marks the menu's shortcut key.
    manager_->set_language(QStringLiteral("es"), false);
    for (const auto& slot : sample.text_slots()) {
        EXPECT_EQ(slot.shown(), slot.source) << slot.name;
    }
    // A translation is not the user's choice nor an edit of an item.
    EXPECT_EQ(combo_text.count(), 0);
    // QListWidget normally reports itemChanged when an item's text is set, and listeners may take
    // that for an edit, so a pass has to write without the signal getting out.
    EXPECT_EQ(list_items.count(), 0);
}

TEST_F(TranslationManagerTest, TextsTheProgramSetsLaterAreTakenAsNewSources) {
    SampleWindow sample;
    manager_->set_language(QStringLiteral("de"), false);

    sample.combo->clear();
    sample.combo->addItems({QStringLiteral("Todas las categorías"), QStringLiteral("Sin existencias")});
    // Only section 1 gets a new text. The check on section 0 below makes sure that a change next
    // to it does not disturb its German header.
    sample.table_model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Stock mínimo"));
    sample.table->horizontalHeaderItem(0)->setText(QStringLiteral("Fecha"));
    // A text with a value in it: it fits the pattern with {} in place of TOR-6. The words around
    // the code are translated, and the code must come through unchanged.
    sample.tabs->setTabText(0, QStringLiteral("Tarifas de venta · TOR-6"));
    sample.close->setText(QStringLiteral("Salir"));
    manager_->translate_all();

    EXPECT_EQ(sample.combo->itemText(0), in(DE, QStringLiteral("Todas las categorías")));
    EXPECT_EQ(sample.combo->itemText(1), in(DE, QStringLiteral("Sin existencias")));
    EXPECT_EQ(sample.table_model.headerData(1, Qt::Horizontal).toString(),
              in(DE, QStringLiteral("Stock mínimo")));
    EXPECT_EQ(sample.table_model.headerData(0, Qt::Horizontal).toString(),
              in(DE, QStringLiteral("Categoría")));
    EXPECT_EQ(sample.table->horizontalHeaderItem(0)->text(), in(DE, QStringLiteral("Fecha")));
    EXPECT_EQ(sample.tabs->tabText(0), in(DE, QStringLiteral("Tarifas de venta · {}"))
                                           .replace(QStringLiteral("{}"), QStringLiteral("TOR-6")));
    EXPECT_EQ(sample.close->text(), in(DE, QStringLiteral("Salir")));

    manager_->set_language(QStringLiteral("es"), false);
    EXPECT_EQ(sample.combo->itemText(0), QStringLiteral("Todas las categorías"));
    EXPECT_EQ(sample.tabs->tabText(0), QStringLiteral("Tarifas de venta · TOR-6"));
}

// The article filter holds one program text and then codes and names, which are user data: the
// manager translates only the entries the combo box declares as program texts.
TEST_F(TranslationManagerTest, ACombosUserDataEntriesAreLeftAlone) {
    SampleWindow sample;
    // The value says how many leading entries are program texts. With 1, entry 0 is translated and
    // entry 1 is passed over, although Agotado is in the catalogue and does get translated when no
    // limit is set.
    sample.combo->setProperty(TRANSLATED_ENTRIES_PROPERTY, 1);
    manager_->set_language(QStringLiteral("de"), false);
    EXPECT_EQ(sample.combo->itemText(0), in(DE, QStringLiteral("Todos los estados")));
    EXPECT_EQ(sample.combo->itemText(1), QStringLiteral("Agotado"));
}

// Headers fixed by the model itself: the manager may ask but cannot write.
class FixedHeaderModel : public QAbstractTableModel {
public:
    // The class does not override setHeaderData(), and the base version refuses by returning
    // false; that is what makes the headers fixed.
    int rowCount(const QModelIndex& = QModelIndex()) const override { return 3; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Entrada %1").arg(index.row())) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // Section 1 answers with the int 1 instead of a text, so a pass also meets a header
            // that is not a string.
            return section == 0 ? QVariant(QStringLiteral("Tipo")) : QVariant(section);
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }
};

TEST_F(TranslationManagerTest, AModelThatRefusesHeaderDataIsLeftAsItIs) {
    FixedHeaderModel model;
    QTableView view;
    view.setModel(&model);
    manager_->set_language(QStringLiteral("de"), false);
    manager_->translate_all();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Tipo"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toInt(), 1);
}

TEST_F(TranslationManagerTest, ShownWidgetsAreTranslatedAtOnceAndEventsCoalesceIntoOnePass) {
    manager_->set_language(QStringLiteral("de"), false);
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("Resumen"), &dialog);
    dialog.setWindowTitle(QStringLiteral("Copia de seguridad"));
    dialog.show();  // no turn of the event loop yet
    EXPECT_EQ(label->text(), in(DE, QStringLiteral("Resumen")));
    EXPECT_EQ(dialog.windowTitle(), in(DE, QStringLiteral("Copia de seguridad")));
    // Showing the dialog has translated it at once and also left a full pass queued, which the
    // loop below works off. Its limit of 20 turns keeps a pass that is asked for again and again
    // from hanging the test; the check after the loop fails instead.
    EXPECT_TRUE(manager_->full_pass_pending());
    // Showing a window brings more events of its own (activation) that ask for a pass again.
    for (int turn = 0; turn < 20 && manager_->full_pass_pending(); ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(manager_->full_pass_pending());

    // Spanish runs no periodic pass, so every pass below comes from the events.
    manager_->set_language(QStringLiteral("es"), false);
    // This is German text while the language is Spanish. The pass has to recognise it as the
    // translation of Agotado, so the last check also shows that the pass reached this label.
    label->setText(QStringLiteral("Nicht auf Lager"));
    const int before = manager_->full_pass_count();
    QTest::mouseRelease(&dialog, Qt::LeftButton);
    QTest::mouseRelease(label, Qt::LeftButton);
    QTest::keyRelease(&dialog, Qt::Key_A);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&dialog, &activate);
    // Four events have been delivered and no pass has run yet; they only leave one pending. The
    // next turn of the event loop then raises the count by exactly one.
    EXPECT_TRUE(manager_->full_pass_pending());
    EXPECT_EQ(manager_->full_pass_count(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(manager_->full_pass_count(), before + 1);
    EXPECT_EQ(label->text(), QStringLiteral("Agotado"));
}

TEST_F(TranslationManagerTest, AMessageBoxAppearsTranslatedWithItsErrorTextKept) {
    manager_->set_language(QStringLiteral("en"), false);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Cerrar aplicación"),
                    QStringLiteral("¿Deseas cerrar Almacenario?"));
    // The first paragraph is a program text, and what follows the blank line is an error detail.
    // Only the first may be translated; the detail must come through word for word.
    box.setInformativeText(
        QStringLiteral("No se ha podido exportar el almacenario.\n\nDisco lleno (E/S 28)."));
    QPushButton* accept = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.show();
    EXPECT_EQ(box.windowTitle(), in(EN, QStringLiteral("Cerrar aplicación")));
    EXPECT_EQ(box.text(), in(EN, QStringLiteral("¿Deseas cerrar Almacenario?")));
    EXPECT_EQ(box.informativeText(),
              QStringLiteral("The inventory could not be exported.\n\nDisco lleno (E/S 28)."));
    EXPECT_EQ(accept->text(), QStringLiteral("OK"));
    box.hide();
}

TEST_F(TranslationManagerTest, OtherLanguagesThanSpanishAreRefreshedPeriodically) {
    QLabel label(QStringLiteral("Resumen"));
    manager_->set_language(QStringLiteral("de"), false);
    EXPECT_TRUE(manager_->refresh_timer_active());
    // Runs what the switch has queued now, so that it cannot be mistaken for a periodic pass
    // below.
    QCoreApplication::processEvents();

    // Changed behind the manager's back, with no event that asks for a pass.
    label.setText(QStringLiteral("Movimientos"));
    const int before = manager_->full_pass_count();
    // Waits two periods and 100 ms more, so that a tick should fall within the wait. How many
    // ticks fit depends on the machine, so the check asks for more passes than before and not for
    // an exact number.
    QTest::qWait(TranslationManager::dynamic_refresh_ms * 2 + 100);
    EXPECT_GT(manager_->full_pass_count(), before);
    EXPECT_EQ(label.text(), in(DE, QStringLiteral("Movimientos")));

    manager_->set_language(QStringLiteral("de"), false);
    EXPECT_TRUE(manager_->refresh_timer_active());
    manager_->set_language(QStringLiteral("es"), false);
    EXPECT_FALSE(manager_->refresh_timer_active());
    EXPECT_EQ(label.text(), QStringLiteral("Movimientos"));
}

TEST_F(TranslationManagerTest, TheInstalledManagerIsTheLanguageSwitchAndRemembersTheChoice) {
    EXPECT_EQ(install_translation_manager(*QCoreApplication::instance()), manager_);
    EXPECT_EQ(current_translation_manager(), manager_);
    EXPECT_EQ(QCoreApplication::instance()->findChildren<TranslationManager*>().size(), 1);

    // The code is reduced to its language part before use: DE_at becomes de, without region or
    // capitals, and the code taken is returned.
    EXPECT_EQ(manager_->set_language(QStringLiteral("DE_at"), true), QStringLiteral("de"));
    EXPECT_EQ(QCoreApplication::instance()->property(LANGUAGE_PROPERTY).toString(), QStringLiteral("de"));
    EXPECT_EQ(current_language(), QStringLiteral("de"));
    EXPECT_EQ(saved_language(), QStringLiteral("de"));

    // With false only the running program changes: the current language becomes en while the saved
    // one stays de.
    manager_->set_language(QStringLiteral("en"), false);
    EXPECT_EQ(current_language(), QStringLiteral("en"));
    EXPECT_EQ(saved_language(), QStringLiteral("de"));

    // The shell's language menu and first-start dialog go through the same manager.
    QLabel label(QStringLiteral("Resumen"));
    EXPECT_EQ(apply_language(QStringLiteral("pt-BR"), true), QStringLiteral("pt"));
    EXPECT_EQ(manager_->language(), QStringLiteral("pt"));
    EXPECT_EQ(saved_language(), QStringLiteral("pt"));
    EXPECT_EQ(label.text(), in(PT, QStringLiteral("Resumen")));
    load_qt_translations(QStringLiteral("en"));  // Qt's own English texts again for the other suites

    // Painted texts (status pills) follow the current language too.
    EXPECT_EQ(translate_ui_text(QStringLiteral("Stock bajo")), in(PT, QStringLiteral("Stock bajo")));
    // A language given explicitly wins over the current one: German comes back although Portuguese
    // is active.
    EXPECT_EQ(translate_text(QStringLiteral("Stock bajo"), QStringLiteral("de")),
              in(DE, QStringLiteral("Stock bajo")));
}

}  // namespace
}  // namespace almacenario
