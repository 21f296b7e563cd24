/*
 * Checks how the header policy divides a table's viewport width among its columns. The first group
 * sets the wanted widths by hand and calls the policy directly, so the arithmetic can be compared
 * exactly. The second installs the policy as an event filter on the application and lets showing,
 * resizing, new rows and a language change set it to work on real contents. In both, the columns
 * are expected to fill the viewport exactly, and what varies is which of them give way when room
 * is short.
 */
#include "presentation/components/status_pill.h"
#include "presentation/theme/interactive_header_policy.h"
#include "presentation/theme/theme.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
#include <numeric>

namespace almacenario {
namespace {

// Used as a base class so that the application exists before the fixture's own members and
// constructor body. Qt widgets can't be created without it, and the constructor below makes one at
// once.
struct WithApplication {
    WithApplication() { testing::test_application(); }
};

int total(const QList<int>& sizes) {
    return std::accumulate(sizes.begin(), sizes.end(), 0);
}

// A table whose columns first ask for the widths given to `start`, fitted by a policy of its own; every
// start builds a fresh one. Widths are written in average characters of the table's font, the unit the
// policy tells short columns by.
class ColumnShareTest : public ::testing::Test, private WithApplication {
protected:
    static constexpr int LONG_FLOOR = InteractiveHeaderPolicy::LONG_COLUMN_FLOOR_CHARACTERS;

    // Destroyed from the bottom up: first the policy, then the view, then the model, so neither of
    // the first two outlives what it works on.
    struct Table {
        QStandardItemModel model;
        QTableView view;
        InteractiveHeaderPolicy policy;
    };

    // Measures a throwaway table so that the expected widths follow the font in use. The tests
    // then hold on machines with different fonts, as long as widths are written through chars().
    ColumnShareTest() { c_ = QTableView().fontMetrics().averageCharWidth(); }

    int chars(int count) const { return count * c_; }

    // The order matters. The view is shown and sized first, the sections then get the widths asked
    // for, and only then is the policy configured, so it takes those widths as its starting point.
    // Resizing a section after configure() counts as a drag by the user, which the drag tests rely
    // on.
    void start(const QList<int>& asked, int viewport_width) {
        table_ = std::make_unique<Table>();
        table_->model.setRowCount(2);
        table_->model.setColumnCount(static_cast<int>(asked.size()));
        // Untitled columns: only the widths asked for count here.
        table_->model.setHorizontalHeaderLabels(QStringList(asked.size(), QString()));
        table_->view.setModel(&table_->model);
        // A scroll bar that came and went would change the viewport width under the test.
        table_->view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table_->view.show();
        set_viewport_width(viewport_width);
        for (int column = 0; column < asked.size(); ++column) {
            header()->resizeSection(column, asked[column]);
        }
        table_->policy.configure(&table_->view, false);
    }

    void set_viewport_width(int width) {
        QTableView& view = table_->view;
        // Everything in the view that isn't viewport, such as its borders and the row header. With
        // a view of 640 and a viewport of 620 this is 20, so asking for 300 resizes the view to
        // 320. The assertion below leaves only this helper when it fails; the calling test runs
        // on.
        const int frame = view.width() - view.viewport()->width();
        view.resize(width + frame, 200);
        ASSERT_EQ(view.viewport()->width(), width);
    }

    // Asks for the fit directly, so the widths can be read straight away without processing
    // events.
    void refit(int viewport_width) {
        set_viewport_width(viewport_width);
        table_->policy.fit_to_viewport(header());
    }

    // Hidden columns are left out, so positions shift: with column 1 hidden, entry 1 of the result
    // is column 2.
    QList<int> widths() const {
        QList<int> sizes;
        for (int column = 0; column < table_->model.columnCount(); ++column) {
            if (!table_->view.isColumnHidden(column)) {
                sizes.append(header()->sectionSize(column));
            }
        }
        return sizes;
    }

    QHeaderView* header() const { return table_->view.horizontalHeader(); }

    int c_ = 1;
    std::unique_ptr<Table> table_;
};

// The long columns are cut from the widest down to a common width, and one that already fits below
// it stays whole. In the first case 95 characters are left for 25, 60 and 50: an even split would
// be about 31, so the 25 is kept and the other 70 become 35 each. The short columns must come out
// untouched in all three cases.
TEST_F(ColumnShareTest, LongColumnsGiveWidthBeforeShortOnesLoseAny) {
    // code, name, category, stock, location, status: short, long, long, short, long, short
    const QList<int> asked = {chars(12), chars(25), chars(60), chars(8), chars(50), chars(15)};
    const int short_sum = chars(12 + 8 + 15);
    struct Case {
        const char* what;
        int long_room;  // width left for the three long columns
        QList<int> expected;
    };
    const Case cases[] = {
        {"the widest long columns are cut to one width; the name fits whole",
         chars(25) + 2 * chars(35),
         {chars(12), chars(25), chars(35), chars(8), chars(35), chars(15)}},
        {"every long column cut to one width above the floor",
         3 * chars(10),
         {chars(12), chars(10), chars(10), chars(8), chars(10), chars(15)}},
        {"long columns exactly at the floor",
         3 * chars(LONG_FLOOR),
         {chars(12), chars(LONG_FLOOR), chars(LONG_FLOOR), chars(8), chars(LONG_FLOOR), chars(15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(asked, short_sum + c.long_room);
        EXPECT_EQ(widths(), c.expected);
    }

    // Short of the floors: now every column gives, short ones included.
    refit(short_sum + 3 * chars(LONG_FLOOR) - 30);
    // Now 30 pixels are missing even with the long columns at their floor. The total must still
    // match the viewport, with no column below the minimum section size.
    const QList<int> tight = widths();
    EXPECT_EQ(total(tight), short_sum + 3 * chars(LONG_FLOOR) - 30);
    EXPECT_LT(tight[0], chars(12));
    EXPECT_LT(tight[5], chars(15));
    for (int width : tight) {
        EXPECT_GE(width, InteractiveHeaderPolicy::MINIMUM_SECTION_SIZE);
    }
}

// Integer division leaves pixels over, and they must neither be lost nor go to a column that was
// not cut. With a single spare pixel the test leaves open which of the two cut columns gets it,
// and checks only the total and the short column.
TEST_F(ColumnShareTest, CommonWidthRemainderGoesToTheCutColumns) {
    // 2 pixels beyond an even split of the long room: the two cut columns get one each.
    start({chars(10), chars(40), chars(40)}, chars(10) + 2 * chars(30) + 2);
    EXPECT_EQ(widths(), (QList<int>{chars(10), chars(30) + 1, chars(30) + 1}));
    start({chars(10), chars(40), chars(40)}, chars(10) + 2 * chars(30) + 1);
    EXPECT_EQ(total(widths()), chars(10) + 2 * chars(30) + 1);
    EXPECT_EQ(widths()[0], chars(10));
}

// With an average character of 8 pixels the columns ask for 112, 64 and 40 in a width of 120.
// Keeping 24 each leaves 48 to share over weights of 88, 40 and 16, 144 in all. The first gets 24
// + 29 = 53, the second 24 + 13 = 37, and the last takes what remains, 30, including the rounding
// pixel.
TEST_F(ColumnShareTest, TablesOfShortColumnsOnlyShareTheShortageAsBefore) {
    // Nothing long to give: every column keeps 24 and the rest is shared by what each has above it.
    const QList<int> asked = {chars(14), chars(8), chars(5)};
    const int width = chars(15);
    start(asked, width);
    const int extra = width - 3 * 24;
    const int weights = total(asked) - 3 * 24;
    const int first = 24 + extra * (asked[0] - 24) / weights;
    const int second = 24 + extra * (asked[1] - 24) / weights;
    EXPECT_EQ(widths(), (QList<int>{first, second, width - first - second}));
}

// Each fit must start from the widths first asked for and not from the previous result. Otherwise
// the step at 60 characters, where 30 and 60 are both cut to 20, would erase the difference
// between them and the later, wider fits could not bring it back.
TEST_F(ColumnShareTest, NarrowingAndWideningAgainGivesTheSameColumns) {
    const QList<int> asked = {chars(12), chars(30), chars(60), chars(8)};
    start(asked, chars(200));
    const QList<int> wide = widths();
    for (int column = 0; column < asked.size(); ++column) {
        EXPECT_GE(wide[column], asked[column]) << column;  // the extra only adds
    }
    refit(chars(12 + 8) + 2 * chars(20));
    EXPECT_EQ(widths(), (QList<int>{chars(12), chars(20), chars(20), chars(8)}));
    refit(chars(12 + 30 + 60 + 8));  // exactly what they ask for
    EXPECT_EQ(widths(), asked);
    refit(chars(200));
    EXPECT_EQ(widths(), wide);
}

// The first fit gives 12, 20, 20 and 8 characters. Dragging the second column to 26 takes the 6
// from its right neighbour, which drops to 14, so the total stays at 60. Widening to 150 and
// returning to 60 must give the dragged widths again, not the 20 and 20 of before.
TEST_F(ColumnShareTest, DraggedWidthsAreWhatLaterFitsStartFrom) {
    start({chars(12), chars(30), chars(60), chars(8)}, chars(12 + 8) + 2 * chars(20));
    // The user widens the name, the category gives: kept as it is.
    header()->resizeSection(1, chars(26));
    const QList<int> dragged = {chars(12), chars(26), chars(14), chars(8)};
    EXPECT_EQ(widths(), dragged);
    refit(chars(150));
    refit(chars(12 + 8) + 2 * chars(20));
    EXPECT_EQ(widths(), dragged);
}

// The columns ask for 50 characters and get 200, so most of each width is surplus when the drag
// happens. If the dragged widths were taken wholly as contents, narrowing would cut them in
// proportion and could push a column below what it asked for. With 10 pixels more than the sum
// asked for, none may fall short.
TEST_F(ColumnShareTest, NarrowingTakesBackWhatADraggedWideTableGotBeforeCuttingContents) {
    const QList<int> asked = {chars(12), chars(30), chars(8)};
    start(asked, chars(200));
    header()->resizeSection(0, header()->sectionSize(0) + chars(4));
    const int width = total(asked) + 10;
    refit(width);
    const QList<int> narrower = widths();
    EXPECT_EQ(total(narrower), width);
    for (int column = 0; column < asked.size(); ++column) {
        EXPECT_GE(narrower[column], asked[column]) << column;
    }
}

// Hiding a section also changes widths, and taking that for a drag would replace the remembered
// ones. Showing the column again must therefore restore exactly the widths from before.
TEST_F(ColumnShareTest, HidingAndShowingAColumnIsNoDrag) {
    start({chars(12), chars(30), chars(8)}, chars(100));
    const QList<int> before = widths();
    table_->view.setColumnHidden(1, true);
    // Lets the policy react to the hiding by itself; no fit is asked for here.
    QCoreApplication::processEvents();
    const QList<int> hidden = widths();
    ASSERT_EQ(hidden.size(), 2);
    EXPECT_EQ(total(hidden), chars(100));
    EXPECT_GT(hidden[0], before[0]);  // the room is shared, not all handed to the neighbour
    // Entry 1 of the shorter list is the old column 2, hence the different index.
    EXPECT_GT(hidden[1], before[2]);

    table_->view.setColumnHidden(1, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(widths(), before);
}

// The policy was configured with two columns and must cope with two it has no asked widths for,
// still filling the same 60 characters.
TEST_F(ColumnShareTest, ColumnsAddedLaterAreFittedToo) {
    start({chars(12), chars(30)}, chars(60));
    table_->model.setColumnCount(4);
    table_->policy.fit_to_viewport(header());
    EXPECT_EQ(widths().size(), 4);
    EXPECT_EQ(total(widths()), chars(60));
}

// The real thing: the installed policy sizes a shown table to its contents, then fits it.
TEST(HeaderPolicyContentsTest, ShortColumnsShowTheirWholeContentsInANarrowTable) {
    testing::test_application().setStyleSheet(build_stylesheet(THEME_DARK));
    InteractiveHeaderPolicy policy;
    // Installed before the table is shown, so that the policy sees its show event. The inner block
    // destroys the table before the filter is removed and the style sheet reset, which leaves the
    // shared application clean for later tests.
    testing::test_application().installEventFilter(&policy);
    {
        QStandardItemModel model(3, 4);
        model.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Ubicación"),
                                         QStringLiteral("Mínimo"), QStringLiteral("Estado")});
        const QStringList statuses = {QStringLiteral("bajo"), QStringLiteral("correcto"),
                                      QStringLiteral("agotado")};
        for (int row = 0; row < 3; ++row) {
            model.setItem(row, 0,
                          new QStandardItem(QStringLiteral("MAT-%1").arg(row + 1, 6, 10, QLatin1Char('0'))));
            model.setItem(
                row, 1,
                new QStandardItem(
                    QStringLiteral("Almacén principal > Estantería 4 > Balda 1 > Caja de tornillería %1")
                        .arg(row)));
            model.setItem(row, 2, new QStandardItem(QString::number(row * 7)));
            auto* status = new QStandardItem(status_pill_text(statuses[row]));
            status->setData(statuses[row], STOCK_STATUS_ROLE);
            model.setItem(row, 3, status);
        }
        QTableView table;
        table.setModel(&model);
        // A view doesn't take ownership of its delegates; the table as parent deletes this one.
        auto* pills = new StatusPillDelegate(&table);
        table.setItemDelegateForColumn(3, pills);
        table.resize(420, 200);
        table.show();
        QCoreApplication::processEvents();

        QHeaderView* header = table.horizontalHeader();
        ASSERT_EQ(header->length(), table.viewport()->width());
        // What sizing the column to its contents gives: its cells or its header, the wider.
        const auto contents = [&](int column) {
            // QTableView redeclares sizeHintForColumn as protected, while it is public in
            // QAbstractItemView, hence the cast to the base class.
            return std::max(static_cast<const QAbstractItemView&>(table).sizeHintForColumn(column),
                            header->sectionSizeHint(column));
        };
        const QList<int> shown = {header->sectionSize(0), header->sectionSize(1), header->sectionSize(2),
                                  header->sectionSize(3)};
        QStyleOptionViewItem option;
        option.initFrom(table.viewport());
        option.font = table.font();
        // Asks the delegate directly, as a second measure that doesn't go through the view's own
        // size hint.
        const int pill_cell = pills->sizeHint(option, model.index(0, 3)).width();
        // Every short column as wide as its contents (header included); the location gives the rest.
        EXPECT_EQ(shown[0], contents(0));
        EXPECT_EQ(shown[2], contents(2));
        EXPECT_EQ(shown[3], contents(3));
        EXPECT_GE(shown[3], pill_cell);
        // The long location must really have been cut; otherwise the table would have had room for
        // everything and the checks above would prove little.
        EXPECT_LT(shown[1], contents(1));
    }
    testing::test_application().removeEventFilter(&policy);
    testing::test_application().setStyleSheet(QString());
}

// A table shown before its data arrives is sized to its contents again once the first rows come, and
// again when the language changes the width of its titles.
TEST(HeaderPolicyContentsTest, ATableFirstShownEmptyIsSizedToItsRowsAndToTranslatedTitles) {
    testing::test_application().setStyleSheet(build_stylesheet(THEME_DARK));
    InteractiveHeaderPolicy policy;
    testing::test_application().installEventFilter(&policy);
    {
        // Without rows the first sizing has only the titles to go by, far narrower than the date
        // and article that arrive later.
        QStandardItemModel model(0, 4);
        model.setHorizontalHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Artículo"),
                                         QStringLiteral("Tipo"), QStringLiteral("Notas")});
        QTableView table;
        table.setModel(&model);
        table.resize(900, 200);
        table.show();
        QCoreApplication::processEvents();
        QHeaderView* header = table.horizontalHeader();
        const auto contents = [&](int column) {
            return std::max(static_cast<const QAbstractItemView&>(table).sizeHintForColumn(column),
                            header->sectionSizeHint(column));
        };

        model.appendRow({new QStandardItem(QStringLiteral("2026-12-20 14:03")),
                         new QStandardItem(QStringLiteral("Tornillo hexagonal DIN 933 M8x40 inoxidable")),
                         new QStandardItem(QStringLiteral("Entrada")),
                         new QStandardItem(QStringLiteral("—"))});
        // The new sizing is done while events are processed, so the widths may be read only after
        // this.
        QCoreApplication::processEvents();
        EXPECT_GE(header->sectionSize(0), contents(0));  // the date is readable
        EXPECT_GE(header->sectionSize(1), contents(1));
        EXPECT_EQ(header->length(), table.viewport()->width());

        // Changing the title alone is not the whole trigger: the language event sent next stands
        // for what a real switch delivers. sendEvent runs at once and doesn't take ownership, so
        // the event can live on the stack.
        model.setHeaderData(2, Qt::Horizontal, QStringLiteral("Bewegungsart der Buchung"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&table, &change);
        QCoreApplication::processEvents();
        EXPECT_GE(header->sectionSize(2), header->sectionSizeHint(2));
        EXPECT_EQ(header->length(), table.viewport()->width());
    }
    testing::test_application().removeEventFilter(&policy);
    testing::test_application().setStyleSheet(QString());
}

// Short of room, cells elide before any title is cut.
TEST(HeaderPolicyContentsTest, TitlesAreCutLast) {
    testing::test_application().setStyleSheet(build_stylesheet(THEME_DARK));
    InteractiveHeaderPolicy policy;
    testing::test_application().installEventFilter(&policy);
    {
        QStandardItemModel model(1, 3);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Emplacement"), QStringLiteral("Référence"), QStringLiteral("Remarques")});
        for (int column = 0; column < 3; ++column) {
            model.setItem(0, column, new QStandardItem(QStringLiteral("Texte de vingt signes")));
        }
        QTableView table;
        table.setModel(&model);
        table.show();
        QCoreApplication::processEvents();
        QHeaderView* header = table.horizontalHeader();
        const int titles =
            header->sectionSizeHint(0) + header->sectionSizeHint(1) + header->sectionSizeHint(2);
        // Measured after the table is shown, when the viewport has its real geometry. Adding it
        // back makes the viewport, not the whole widget, as wide as wanted.
        const int frame = table.width() - table.viewport()->width();
        table.resize(titles + 6 + frame, 200);
        QCoreApplication::processEvents();
        // Too narrow for the cells, wide enough for the titles.
        ASSERT_LT(table.viewport()->width(),
                  static_cast<const QAbstractItemView&>(table).sizeHintForColumn(0) * 3);
        for (int column = 0; column < 3; ++column) {
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
        }
        EXPECT_EQ(header->length(), table.viewport()->width());
    }
    testing::test_application().removeEventFilter(&policy);
    testing::test_application().setStyleSheet(QString());
}

}  // namespace
}  // namespace almacenario
