/*
 * Renders status pills and metric cards off screen and checks the pixels, texts and object names
 * they end up with. The same status codes go through three routes: the text function, the
 * standalone label, and the table delegate that paints them from a model role. Pixel checks grab a
 * widget into an image and compare single points with fixed colours, so they depend on layout
 * having happened first, which is why the windows and tables are shown. The application object
 * must exist before a widget is built. Its stylesheet is shared by the whole process, so a test
 * that sets it clears it again at its end.
 */
#include "presentation/components/status_pill.h"
#include "presentation/components/metric_card.h"
#include "presentation/theme/theme.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {
namespace {

// QColor::name() gives lower-case "#rrggbb" without alpha; upper-casing it lets the result be
// compared with the literals below as plain text.
QString colour_at(const QImage& image, QPoint point) {
    return image.pixelColor(point).name().toUpper();
}

TEST(StatusPillTest, TextForEachStatus) {
    // Three codes have a fixed text. Other input is title-cased word by word: "PENDIENTE_de pago"
    // becomes "Pendiente_De Pago", so an underscore starts a new word but is kept. The accented
    // cases need fromUtf8, and empty input stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"correcto", "Correcto"},
        {"bajo", "Stock bajo"},
        {"agotado", "Agotado"},
        {"en revisión", "En Revisión"},
        {"PENDIENTE_de pago", "Pendiente_De Pago"},
        {"ÚLTIMAS unidades", "Últimas Unidades"},
        {"", ""},
    };
    for (const auto& [status, text] : cases) {
        EXPECT_EQ(status_pill_text(QString::fromUtf8(status)), QString::fromUtf8(text)) << status;
    }
}

TEST(StatusPillTest, PillKeepsItsColoursInBothThemes) {
    testing::test_application();
    struct Case {
        const char* status;
        const char* background;
    };
    // "reservado" is none of the codes with a fixed text, so it stands for the fallback colour of
    // an unlisted status.
    for (const Case& c : {Case{"correcto", "#173827"}, Case{"bajo", "#493A16"}, Case{"agotado", "#4A2025"},
                          Case{"reservado", "#24303B"}}) {
        for (const QString& theme : {THEME_DARK, THEME_LIGHT}) {
            // The pill carries a style sheet of its own, which has to win over the application's.
            // The expected background is therefore the same in both rounds.
            testing::test_application().setStyleSheet(build_stylesheet(theme));
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* pill = new StatusPill(QString::fromLatin1(c.status));
            // addWidget() makes the window the pill's parent, so the pill is deleted with the
            // window at the end of each round.
            layout->addWidget(pill);
            window.show();
            EXPECT_EQ(pill->alignment(), Qt::AlignCenter);
            EXPECT_EQ(pill->text(), status_pill_text(pill->status()));
            const QImage image = pill->grab().toImage();
            // Just inside the top padding, in the middle: background only.
            EXPECT_EQ(colour_at(image, QPoint(image.width() / 2, 1)), QString::fromLatin1(c.background))
                << c.status << ' ' << qPrintable(theme);
        }
    }
    testing::test_application().setStyleSheet(QString());

    StatusPill pill(QStringLiteral("agotado"));
    // Changing the status has to replace the colours along with the text; a style sheet left over
    // from "agotado" would fail the second check.
    pill.set_status(QStringLiteral("bajo"));
    EXPECT_EQ(pill.text(), QStringLiteral("Stock bajo"));
    EXPECT_TRUE(pill.styleSheet().contains(QStringLiteral("#FFD37A")));
}

TEST(StatusPillDelegateTest, PaintsPillsFromTheStatusRole) {
    testing::test_application();
    testing::test_application().setStyleSheet(build_stylesheet(THEME_DARK));
    QStandardItemModel model(5, 2);
    const QStringList statuses = {QStringLiteral("correcto"), QStringLiteral("bajo"),
                                  QStringLiteral("agotado"), QStringLiteral("reservado"), QString()};
    // Four rows with a status and a last one with a null string, which must get no pill. The model
    // takes ownership of the items.
    for (int row = 0; row < statuses.size(); ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("Artículo %1").arg(row)));
        auto* status = new QStandardItem;
        // The item has no display text, so whatever is painted in this column can only come from
        // the status role.
        status->setData(statuses[row], STOCK_STATUS_ROLE);
        model.setItem(row, 1, status);
    }
    QTableView table;
    table.setModel(&model);
    // The view does not own its delegate. Declared after the table, this one is destroyed first
    // and leaves the table's child list, so it is not deleted twice.
    StatusPillDelegate delegate(&table);
    table.setItemDelegateForColumn(1, &delegate);
    table.resize(420, 260);
    table.horizontalHeader()->resizeSection(1, 160);
    table.verticalHeader()->setDefaultSectionSize(34);
    table.show();
    table.selectRow(1);  // the pill is painted over the selection too

    QStyleOptionViewItem option;
    // initFrom() fills in the palette and font metrics but not the item's font, which is set
    // separately for the size hint.
    option.initFrom(table.viewport());
    option.font = table.font();
    // The viewport is grabbed rather than the table, because visualRect() answers in viewport
    // coordinates and its points can then be used on the image directly.
    const QImage image = table.viewport()->grab().toImage();
    const char* backgrounds[] = {"#173827", "#493A16", "#4A2025", "#24303B"};
    for (int row = 0; row < 4; ++row) {
        const QRect cell = table.visualRect(model.index(row, 1));
        // Left of the text, inside the pill: its background.
        const QSize hint = delegate.sizeHint(option, model.index(row, 1));
        // The hint includes a margin of 4 on each side, hence the 8. For a hint of 88 the pill is
        // 80 wide and starts 40 left of the centre; the sample is 37 left of it, within the
        // padding of 8 before the text.
        const QPoint inside(cell.center().x() - (hint.width() - 8) / 2 + 3, cell.center().y());
        EXPECT_EQ(colour_at(image, inside), QString::fromLatin1(backgrounds[row])) << row;
    }
    const QRect empty = table.visualRect(model.index(4, 1));
    // With no pill, the middle of the cell has the same colour as a point near its corner.
    EXPECT_EQ(colour_at(image, empty.center()), colour_at(image, empty.topLeft() + QPoint(2, 2)));

    // Cells too small for a pill are painted without trouble.
    table.horizontalHeader()->resizeSection(1, 6);
    table.verticalHeader()->resizeSection(0, 3);
    // The width of 6 is less than the two margins of 4, so no room is left for a pill. What counts
    // here is that painting completes; the pixels are not looked at.
    EXPECT_FALSE(table.viewport()->grab().isNull());

    const QSize hint = delegate.sizeHint(option, model.index(1, 1));
    // The hint must exceed the plain text plus its padding of 16, since the margins come on top.
    EXPECT_GT(hint.width(), QFontMetrics(table.font()).horizontalAdvance(QStringLiteral("Stock bajo")) + 16);
    testing::test_application().setStyleSheet(QString());
}

// Width of the run of `colour` through the middle of `cell`: the painted pill, text gaps included.
int pill_extent(const QImage& image, const QRect& cell, const QString& colour) {
    // -1 stands for "not found yet", as 0 is a valid column.
    int first = -1;
    int last = -1;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        if (colour_at(image, QPoint(x, cell.center().y())) == colour) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    // Both ends are included: first 10 and last 49 make 40. A colour that does not occur gives 0.
    return first < 0 ? 0 : last - first + 1;
}

TEST(StatusPillDelegateTest, AColumnSizedToItsContentsShowsEveryPillWhole) {
    testing::test_application();
    testing::test_application().setStyleSheet(build_stylesheet(THEME_DARK));
    QStandardItemModel model(4, 1);
    // "bajo" comes twice on purpose: row 0 uses the table's font and row 3 a larger one, so the
    // same text needs two different widths.
    const QStringList statuses = {QStringLiteral("bajo"), QStringLiteral("correcto"),
                                  QStringLiteral("agotado"), QStringLiteral("bajo")};
    for (int row = 0; row < statuses.size(); ++row) {
        auto* status = new QStandardItem(status_pill_text(statuses[row]));
        status->setData(statuses[row], STOCK_STATUS_ROLE);
        model.setItem(row, 0, status);
    }
    // A model may set its own font: the pill is painted in it, so it is measured in it.
    QFont large = QApplication::font();
    large.setPointSize(large.pointSize() + 5);
    model.item(3)->setData(large, Qt::FontRole);
    QTableView table;
    table.setModel(&model);
    StatusPillDelegate delegate(&table);
    table.setItemDelegateForColumn(0, &delegate);
    table.verticalHeader()->setDefaultSectionSize(40);
    table.resize(400, 260);
    table.show();

    const char* backgrounds[] = {"#493A16", "#173827", "#4A2025", "#493A16"};
    // Least width a whole pill may show, measured in the semi-bold weight the pill is painted in.
    // A text 60 wide gives 60 + 16 - 2 = 74.
    const auto needed = [&](int row) {
        QFont font = row == 3 ? large : table.font();
        font.setWeight(QFont::DemiBold);
        // Text and its padding of 8 on each side, antialiased edges aside.
        return QFontMetricsF(font).horizontalAdvance(status_pill_text(statuses[row])) + 16 - 2;
    };
    // The column width comes from the delegate's size hints, so this compares what the delegate
    // asks for with what it then paints. The larger font of row 3 must be taken into account.
    table.resizeColumnToContents(0);
    QImage image = table.viewport()->grab().toImage();
    for (int row = 0; row < statuses.size(); ++row) {
        const QRect cell = table.visualRect(model.index(row, 0));
        EXPECT_GE(pill_extent(image, cell, QString::fromLatin1(backgrounds[row])), needed(row)) << row;
    }
    // A cell a few pixels short of the pill and its margins of 4: the pill is cut to the cell, which the
    // check above tells apart.
    table.horizontalHeader()->resizeSection(0, static_cast<int>(needed(0)) + 2 + 8 - 4);
    // With needed(0) at 74 the full pill is 76 and its cell 84; the column was set to 80, which
    // leaves 72, less than 74. The earlier image shows the old width, so a new one is taken.
    image = table.viewport()->grab().toImage();
    const QRect cell = table.visualRect(model.index(0, 0));
    EXPECT_LT(pill_extent(image, cell, QString::fromLatin1(backgrounds[0])), needed(0));
    testing::test_application().setStyleSheet(QString());
}

TEST(MetricCardTest, CardShowsTitleValueAndDetail) {
    testing::test_application();
    MetricCard card(QStringLiteral("Artículos activos"), QStringLiteral("12"),
                    QStringLiteral("3 con stock bajo"));
    // The object names are what the stylesheet's rules select by, so a changed name would silently
    // lose the styling.
    EXPECT_EQ(card.objectName(), OBJECT_CARD);
    EXPECT_EQ(card.title_label()->objectName(), OBJECT_METRIC_LABEL);
    EXPECT_EQ(card.value_label()->objectName(), OBJECT_METRIC_VALUE);
    EXPECT_EQ(card.detail_label()->objectName(), OBJECT_METRIC_LABEL);
    EXPECT_TRUE(card.detail_label()->wordWrap());
    EXPECT_EQ(card.layout()->contentsMargins(), QMargins(18, 16, 18, 16));

    // Without a second argument the detail stays as it was; an explicit empty string, as in the
    // later call, clears it.
    card.set_value(QStringLiteral("15"));
    EXPECT_EQ(card.value_label()->text(), QStringLiteral("15"));
    EXPECT_EQ(card.detail_label()->text(), QStringLiteral("3 con stock bajo"));
    card.set_value(QStringLiteral("0"), QString());
    EXPECT_EQ(card.detail_label()->text(), QString());

    // A card built from a title alone starts with the value "0".
    EXPECT_EQ(MetricCard(QStringLiteral("Movimientos")).value_label()->text(), QStringLiteral("0"));
}

}  // namespace
}  // namespace almacenario
