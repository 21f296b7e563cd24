/*
 * Checks the theme from its tokens to the pixels on screen: names and palettes first, then the
 * generated stylesheet, then real widgets grabbed into images and compared with palette colours.
 * It also covers the font choice, the plus and minus drawn by the spin box style, and the policy
 * that keeps table columns as wide as their viewport. Stylesheet, theme property, font and message
 * handler belong to the whole process, so a test or its fixture puts back what it changed. Saved
 * settings go to a folder made new for each fixture object, so one test's stored theme does not
 * reach the next.
 */
#include "presentation/theme/theme.h"
#include "presentation/theme/interactive_header_policy.h"
#include "presentation/theme/white_spin_arrow_style.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <numeric>

namespace almacenario {
namespace {

// Constructed before the members of a fixture that holds widgets.
struct WithApplication {
    // Base classes are constructed before a derived class's members, while SetUp() runs after
    // them. A fixture with a QTableView member needs the application that early, since Qt does not
    // allow a widget without one.
    WithApplication() { testing::test_application(); }
};

// Kept at namespace level because a Qt message handler is a plain function pointer and cannot
// capture anything.
QStringList parse_warnings;
void collect_parse_warnings(QtMsgType, const QMessageLogContext&, const QString& message) {
    // Qt reports a bad stylesheet only as a warning that it could not parse it; this is how a test
    // notices. Other messages are dropped while the handler is installed.
    if (message.contains(QStringLiteral("parse"), Qt::CaseInsensitive)) {
        parse_warnings.append(message);
    }
}

// Settings of these tests go to a temporary folder, and the stylesheet is cleared afterwards.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        QSettings::setDefaultFormat(QSettings::NativeFormat);
        // The path applies to settings objects created afterwards, so this has to come before the
        // first access. Both formats are redirected, whichever one the code under test opens.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
    }
    void TearDown() override {
        testing::test_application().setStyleSheet(QString());
        // Setting an invalid QVariant removes a dynamic property altogether, so the next test
        // starts as if no theme had been applied.
        testing::test_application().setProperty(THEME_PROPERTY, QVariant());
    }

    QTemporaryDir folder_;
};

// Keeps the order of theme_tokens(), so comparing two of these lists also compares their order.
QStringList token_names(const QString& theme) {
    QStringList names;
    for (const auto& [name, value] : theme_tokens(theme)) {
        names.append(name);
    }
    return names;
}

TEST_F(ThemeTest, NormalizeThemeAcceptsOnlyClaro) {
    // Surrounding spaces and letter case are ignored. Whatever is not "claro" then falls back to
    // the dark theme, including the English "light", an empty string and an invalid QVariant.
    EXPECT_EQ(normalize_theme(QStringLiteral("  CLARO ")), THEME_LIGHT);
    EXPECT_EQ(normalize_theme(QStringLiteral("claro")), THEME_LIGHT);
    EXPECT_EQ(normalize_theme(QStringLiteral("light")), THEME_DARK);
    EXPECT_EQ(normalize_theme(QStringLiteral("")), THEME_DARK);
    EXPECT_EQ(normalize_theme(QVariant()), THEME_DARK);
    // Addresses are compared: the function must return a reference to the constant itself, not to
    // a copy.
    EXPECT_EQ(&palette_for_theme(QStringLiteral(" Claro")), &LIGHT_PALETTE);
    EXPECT_EQ(&palette_for_theme(QStringLiteral("azul")), &DARK_PALETTE);
}

TEST_F(ThemeTest, BothPalettesDefineFortyOneColours) {
    // Exactly six upper-case hex digits, so short forms, colour names and values with alpha are
    // refused.
    const QRegularExpression colour(QStringLiteral("^#[0-9A-F]{6}$"));
    for (const QString& theme : {THEME_DARK, THEME_LIGHT}) {
        int colours = 0;
        for (const auto& [name, value] : theme_tokens(theme)) {
            // Font sizes, corner radii and image paths are tokens too; they are told apart by name
            // so that only colours are counted. A token added with another kind of name would be
            // taken for a colour and change the total.
            if (!name.endsWith(QStringLiteral("_pt")) && !name.startsWith(QStringLiteral("radius_")) &&
                !name.endsWith(QStringLiteral("_image"))) {
                ++colours;
                EXPECT_TRUE(colour.match(value).hasMatch()) << qPrintable(theme + u' ' + name + u' ' + value);
            }
        }
        EXPECT_EQ(colours, 41) << qPrintable(theme);
    }
    EXPECT_STREQ(DARK_PALETTE.text_primary, "#E8EDF3");
    EXPECT_STREQ(LIGHT_PALETTE.text_primary, "#1F2937");
    EXPECT_STREQ(DARK_PALETTE.danger_text, "#FFB3BB");
    EXPECT_STREQ(LIGHT_PALETTE.danger_text, "#B42318");
}

TEST_F(ThemeTest, EveryTokenOfTheStylesheetIsDefinedAndEveryColourIsUsed) {
    const QString source = stylesheet_template();
    QSet<QString> used;
    // The names are collected without their "@". The iterator keeps its own copy of the
    // expression, so the temporary one may go.
    for (auto it = QRegularExpression(QStringLiteral("@([a-z_]+)")).globalMatch(source); it.hasNext();) {
        used.insert(it.next().captured(1));
    }
    const QStringList defined = token_names(THEME_DARK);
    // Both themes must define the same names in the same order, which is why checking the dark
    // list against the template is enough for both.
    EXPECT_EQ(defined, token_names(THEME_LIGHT));
    for (const QString& name : used) {
        EXPECT_TRUE(defined.contains(name)) << "undefined token " << qPrintable(name);
    }
    for (const QString& name : defined) {
        EXPECT_TRUE(used.contains(name)) << "unused token " << qPrintable(name);
    }
    for (const QString& theme : {THEME_DARK, THEME_LIGHT}) {
        const QString sheet = build_stylesheet(theme);
        // An "@" left over would be a token that was not replaced, and an unbalanced brace can
        // make Qt reject the whole sheet.
        EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << qPrintable(theme);
        EXPECT_EQ(sheet.count(QLatin1Char('{')), sheet.count(QLatin1Char('}')));
        EXPECT_TRUE(sheet.contains(QStringLiteral("QMainWindow, QDialog { background-color: %1; }")
                                       .arg(QLatin1String(palette_for_theme(theme).background_app))));
        EXPECT_TRUE(sheet.contains(QStringLiteral("QLabel#MetricValue { font-size: 24pt;")));
        EXPECT_TRUE(sheet.contains(QStringLiteral("image: url(:/icons/spin_plus.svg)")));
    }
}

TEST_F(ThemeTest, SpinButtonImagesComeFromTheResources) {
    for (const QString& path : {SPIN_PLUS_IMAGE, SPIN_MINUS_IMAGE}) {
        ASSERT_TRUE(QFile::exists(path)) << qPrintable(path);
        // An odd size has an exact middle pixel: with 13 it is (6, 6), where both symbols have a
        // stroke.
        const QImage image = QIcon(path).pixmap(13, 13).toImage();
        ASSERT_FALSE(image.isNull()) << qPrintable(path);
        EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::white)) << qPrintable(path);
    }
    // The minus has no vertical stroke.
    EXPECT_EQ(QIcon(SPIN_MINUS_IMAGE).pixmap(13, 13).toImage().pixelColor(6, 3).alpha(), 0);
}

TEST_F(ThemeTest, ApplyThemeStylesTheWindowsAndPersistsOnlyWhenAsked) {
    // The settings folder is new and empty, so this is the default for a missing value.
    EXPECT_EQ(saved_theme(), THEME_DARK);

    parse_warnings.clear();
    // Installed before the window is shown and the first theme applied, so parse warnings from
    // either are caught.
    const QtMessageHandler previous = qInstallMessageHandler(collect_parse_warnings);
    QMainWindow window;
    window.resize(120, 80);
    window.show();
    // Grabs again on each call, since the colour changes with the theme. (60, 40) is the middle of
    // the 120 by 80 window.
    auto background = [&] {
        return window.grab().toImage().pixelColor(60, 40).name(QColor::HexRgb).toUpper();
    };

    // The return value and the property hold the normalised name, not the text passed in. With
    // false as the last argument nothing is stored, so saved_theme() still gives the dark default.
    EXPECT_EQ(apply_theme(testing::test_application(), QStringLiteral(" CLARO "), false), THEME_LIGHT);
    EXPECT_EQ(testing::test_application().property(THEME_PROPERTY).toString(), THEME_LIGHT);
    EXPECT_EQ(testing::test_application().styleSheet(), build_stylesheet(THEME_LIGHT));
    EXPECT_EQ(background(), QStringLiteral("#F4F7FB"));
    EXPECT_EQ(saved_theme(), THEME_DARK);

    // Without the last argument the choice is saved; the stored value is also read back directly
    // by its key.
    EXPECT_EQ(apply_theme(testing::test_application(), QStringLiteral("claro")), THEME_LIGHT);
    EXPECT_EQ(saved_theme(), THEME_LIGHT);
    EXPECT_EQ(open_settings()->value(setting_key(Setting::UiTheme)).toString(), THEME_LIGHT);

    // An unknown name is normalised before it is stored, so it replaces the saved light theme with
    // the dark one.
    EXPECT_EQ(apply_theme(testing::test_application(), QStringLiteral("nocturno")), THEME_DARK);
    EXPECT_EQ(testing::test_application().property(THEME_PROPERTY).toString(), THEME_DARK);
    EXPECT_EQ(background(), QStringLiteral("#0F141A"));
    EXPECT_EQ(saved_theme(), THEME_DARK);
    // Put back before the check, so that later messages, a failure here included, are no longer
    // swallowed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(parse_warnings.isEmpty()) << qPrintable(parse_warnings.join(u'\n'));
}

QColor colour(const char* token_value) {
    return QColor(QString::fromLatin1(token_value));
}
// "#rrggbb", readable in failure messages.
std::string hex(const QColor& value) {
    // Palette constants are upper case while QColor::name() is lower case. Sending both sides of a
    // comparison through hex() removes that difference.
    return value.name().toStdString();
}
std::string hex(const char* token_value) {
    return hex(colour(token_value));
}

TEST_F(ThemeTest, CheckedDisabledAndMenuButtonsAreVisibleInBothThemes) {
    for (const QString& theme : {THEME_DARK, THEME_LIGHT}) {
        SCOPED_TRACE(qPrintable(theme));
        // Applied without saving, as only the look matters here. The widgets are created
        // afterwards, anew for each theme.
        apply_theme(testing::test_application(), theme, false);
        const Palette& palette = palette_for_theme(theme);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* chosen = new QPushButton(QStringLiteral("Español"));
        auto* other = new QPushButton(QStringLiteral("English"));
        auto* primary = new QPushButton(QStringLiteral("Continuar"));
        primary->setObjectName(OBJECT_PRIMARY_BUTTON);
        auto* disabled_primary = new QPushButton(QStringLiteral("Guardar"));
        disabled_primary->setObjectName(OBJECT_PRIMARY_BUTTON);
        disabled_primary->setEnabled(false);
        auto* with_menu = new QPushButton();  // no text: the only foreground is the menu arrow
        with_menu->setMenu(new QMenu(with_menu));
        auto* ticked = new QCheckBox(QStringLiteral("Activo"));
        auto* unticked = new QCheckBox(QStringLiteral("Inactivo"));
        auto* label = new QLabel(QStringLiteral("Contraseña inicial"));
        auto* title = new QLabel(QStringLiteral("Roles asignados"));
        title->setObjectName(OBJECT_SECTION_TITLE);
        // `chosen` and `primary` are checked and `other` is not. The primary button must keep its
        // own fill even when checked, instead of taking the selection colour.
        for (QPushButton* button : {chosen, other, primary}) {
            button->setCheckable(true);
            button->setChecked(button != other);
        }
        ticked->setChecked(true);
        label->setEnabled(false);
        title->setEnabled(false);
        // The list type is spelled out because the pointers have different types and could not be
        // deduced. The layout hands the widgets to the window, which deletes them at the end of
        // the round.
        for (QWidget* widget : std::initializer_list<QWidget*>{chosen, other, primary, disabled_primary,
                                                               with_menu, ticked, unticked, label, title}) {
            layout->addWidget(widget);
        }
        window.show();
        QCoreApplication::processEvents();

        // Beside the text, inside the button's padding.
        auto button_background = [](QPushButton* button) {
            return hex(button->grab().toImage().pixelColor(6, button->height() / 2));
        };
        EXPECT_EQ(button_background(chosen), hex(palette.selection));
        EXPECT_EQ(button_background(other), hex(palette.background_button));
        EXPECT_EQ(button_background(primary), hex(palette.primary));
        EXPECT_EQ(button_background(disabled_primary), hex(palette.background_button_disabled));

        auto indicator_centre = [](QCheckBox* box) {
            // initFrom() gives the option the box's rectangle and state, from which the style
            // works out the indicator. The result is in the box's own coordinates, as is the
            // grabbed image.
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            return hex(box->grab().toImage().pixelColor(indicator.center()));
        };
        // Compared exactly, so the tick must leave the centre pixel of the indicator free.
        EXPECT_EQ(indicator_centre(ticked), hex(palette.primary));
        EXPECT_EQ(indicator_centre(unticked), hex(palette.background_sidebar));

        // Read from the palette because the pixels of text are blended at their edges. The title
        // is checked as well since a rule for its object name can outrank a general one for
        // disabled labels.
        for (QLabel* disabled : {label, title}) {
            EXPECT_EQ(hex(disabled->palette().color(QPalette::Disabled, QPalette::WindowText)),
                      hex(palette.text_disabled))
                << qPrintable(disabled->text());
        }

        // The arrow (the only pixels far from both the button's fill and its border) is centred in height
        // and kept clear of the rounded corner by the padding.
        const QImage shot = with_menu->grab().toImage();
        // Adds up the differences of the three channels, from 0 to 765. More than 100 leaves out
        // pixels that differ only slightly through blending.
        auto far_from = [](const QColor& pixel, const QColor& other) {
            return std::abs(pixel.red() - other.red()) + std::abs(pixel.green() - other.green()) +
                       std::abs(pixel.blue() - other.blue()) >
                   100;
        };
        // Starts empty and grows to the bounding box of the matching pixels, as uniting with an
        // empty rectangle gives the other one.
        QRect arrow_box;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (far_from(pixel, colour(palette.background_button)) &&
                    far_from(pixel, colour(palette.border_default))) {
                    arrow_box |= QRect(x, y, 1, 1);
                }
            }
        }
        // Stops here if no arrow was found, since the position of an empty rectangle means
        // nothing.
        ASSERT_FALSE(arrow_box.isEmpty());
        EXPECT_LE(std::abs(arrow_box.center().y() - shot.rect().center().y()), 2);
        // Leaves 12 free pixels on the right: in a button 80 wide the arrow may reach column 67,
        // and columns 68 to 79 stay clear.
        EXPECT_LE(arrow_box.right(), shot.width() - 1 - 12);
    }
}

TEST_F(ThemeTest, TicksMenuSeparatorsAndComboArrowsShowInBothThemes) {
    // The counterpart of the distance test above: the channel differences together may be at most
    // `distance`, which absorbs blending at edges.
    const auto near = [](const QColor& pixel, const QColor& other, int distance) {
        return std::abs(pixel.red() - other.red()) + std::abs(pixel.green() - other.green()) +
                   std::abs(pixel.blue() - other.blue()) <=
               distance;
    };
    for (const QString& theme : {THEME_DARK, THEME_LIGHT}) {
        SCOPED_TRACE(qPrintable(theme));
        apply_theme(testing::test_application(), theme, false);
        const Palette& palette = palette_for_theme(theme);

        // A checked box carries a white tick on the primary colour; an unchecked one none.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* ticked = new QCheckBox(QStringLiteral("Activo"));
        ticked->setChecked(true);
        auto* unticked = new QCheckBox(QStringLiteral("Inactivo"));
        auto* combo = new QComboBox();
        combo->addItems({QStringLiteral("Todas las categorías"), QStringLiteral("Herramientas")});
        for (QWidget* widget : std::initializer_list<QWidget*>{ticked, unticked, combo}) {
            layout->addWidget(widget);
        }
        window.show();
        QCoreApplication::processEvents();
        // Inside the checked indicator: the primary fill with white tick pixels on it.
        QStyleOptionButton option;
        option.initFrom(ticked);
        const QRect indicator =
            ticked->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, ticked);
        const QImage box = ticked->grab().toImage();
        int white = 0;
        int fill = 0;
        // Two pixels are skipped on each side to stay clear of the indicator's border.
        for (int y = indicator.top() + 2; y <= indicator.bottom() - 2; ++y) {
            for (int x = indicator.left() + 2; x <= indicator.right() - 2; ++x) {
                white += near(box.pixelColor(x, y), QColor(Qt::white), 60) ? 1 : 0;
                fill += near(box.pixelColor(x, y), colour(palette.primary), 30) ? 1 : 0;
            }
        }
        // Both counts are needed: white alone would also fit an empty light box, and the fill
        // alone a box without a tick.
        EXPECT_GE(white, 6);
        EXPECT_GE(fill, 20);

        // The drop-down part of a combo box is the field's own background around the arrow: no square of
        // another colour along its left edge.
        QStyleOptionComboBox combo_option;
        combo_option.initFrom(combo);
        const QRect arrow_area = combo->style()->subControlRect(QStyle::CC_ComboBox, &combo_option,
                                                                QStyle::SC_ComboBoxArrow, combo);
        ASSERT_FALSE(arrow_area.isEmpty());
        const QImage field = combo->grab().toImage();
        // Three pixels off the top and bottom avoid the field's border and rounded corners.
        const int inner_top = arrow_area.top() + 3;
        const int inner_bottom = arrow_area.bottom() - 3;
        int arrow = 0;
        for (int y = inner_top; y <= inner_bottom; ++y) {
            for (int x = arrow_area.left() + 1; x < arrow_area.right(); ++x) {
                arrow += near(field.pixelColor(x, y), colour(palette.text_muted), 60) ? 1 : 0;
            }
            // The outermost columns of the area must show the field's background on each row, so a
            // separately coloured drop-down button would fail here. The arrow lies between them.
            for (int x : {arrow_area.left() + 1, arrow_area.right() - 1}) {
                EXPECT_TRUE(near(field.pixelColor(x, y), colour(palette.background_sidebar), 24))
                    << "at " << x << "," << y << ": " << qPrintable(field.pixelColor(x, y).name());
            }
        }
        EXPECT_GE(arrow, 4);  // the arrow itself, in the muted text colour

        // A separator is a visible line in the menu.
        QMenu menu;
        menu.addAction(QStringLiteral("Configuración"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Ayuda"));
        // The menu is never shown, so styling and sizing, which showing would trigger, are
        // requested by hand before the grab.
        menu.ensurePolished();
        menu.adjustSize();
        const QImage shot = menu.grab().toImage();
        int line_rows = 0;
        // Walks down the middle column, which a horizontal separator has to cross. The tolerance
        // of 6 is narrow so that other parts of the menu are unlikely to be taken for the line.
        for (int y = 0; y < shot.height(); ++y) {
            line_rows += near(shot.pixelColor(shot.width() / 2, y), colour(palette.border_hover), 6) ? 1 : 0;
        }
        EXPECT_GE(line_rows, 1);
    }
}

TEST_F(ThemeTest, FontFamilyPrefersTheListedFamiliesThenKeepsTheCurrentOne) {
    // The result keeps the spelling of the installed family, here lower case, although names are
    // matched without regard to case.
    EXPECT_EQ(resolve_font_family({QStringLiteral("arial"), QStringLiteral("segoe ui")}, QStringLiteral("X")),
              QStringLiteral("segoe ui"));
    EXPECT_EQ(
        resolve_font_family({QStringLiteral("Segoe UI"), QStringLiteral("SEGOE UI VARIABLE")}, QString()),
        QStringLiteral("SEGOE UI VARIABLE"));
    // None of the preferred families is installed, so the current one is kept with its spaces
    // trimmed. If that is blank too, "Arial" is the last resort.
    EXPECT_EQ(resolve_font_family({QStringLiteral("DejaVu Sans")}, QStringLiteral(" DejaVu Sans ")),
              QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(resolve_font_family({}, QStringLiteral("  ")), QStringLiteral("Arial"));

    // The font applies to the whole process; it is remembered here and restored at the end for the
    // tests that follow.
    const QFont before = QApplication::font();
    const QString family = apply_application_font(testing::test_application());
    EXPECT_EQ(family, resolve_font_family(testing::test_application()));
    EXPECT_EQ(QApplication::font().family(), family);
    EXPECT_EQ(QApplication::font().pointSize(), 10);
    QApplication::setFont(before);
}

TEST(WhiteSpinArrowStyleTest, DrawsWhitePlusAndMinusCentredInTheButton) {
    testing::test_application();
    // The shorter sides are 8, 16 and 40 and the expected half lengths 3, 4 and 5: the symbol
    // grows far less than the button.
    EXPECT_EQ(WhiteSpinArrowStyle::symbol_half_length(QRect(0, 0, 8, 30)), 3);
    EXPECT_EQ(WhiteSpinArrowStyle::symbol_half_length(QRect(0, 0, 22, 16)), 4);
    EXPECT_EQ(WhiteSpinArrowStyle::symbol_half_length(QRect(0, 0, 40, 40)), 5);

    for (const bool plus : {true, false}) {
        QImage image(22, 16, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        WhiteSpinArrowStyle::draw_symbol(&painter, image.rect(), plus);
        WhiteSpinArrowStyle::draw_symbol(&painter, QRect(), plus);  // nothing, no crash
        painter.end();
        // For 22 by 16 the centre is (10, 7) and the half length 4. An offset of 3 is therefore
        // still on the stroke, while 7 is beyond its end.
        const QPoint centre = image.rect().center();
        EXPECT_EQ(image.pixelColor(centre), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(centre + QPoint(3, 0)), QColor(Qt::white));
        // One line for both symbols: the pixel above the centre must be white for the plus and
        // must not be for the minus.
        EXPECT_EQ(image.pixelColor(centre + QPoint(0, -3)) == QColor(Qt::white), plus);
        EXPECT_EQ(image.pixelColor(centre + QPoint(7, 0)), QColor(Qt::black));
    }

    // setStyle() does not take ownership, so the style is declared before the spin box and
    // outlives it.
    WhiteSpinArrowStyle style;
    EXPECT_EQ(style.baseStyle()->name().toLower(), QStringLiteral("fusion"));
    QSpinBox spin;
    spin.setStyle(&style);
    QPalette dark = spin.palette();  // white symbols only show on a dark button, as in both themes
    dark.setColor(QPalette::Button, QColor(0x24, 0x44, 0x6A));
    dark.setColor(QPalette::Base, QColor(0x11, 0x18, 0x20));
    spin.setPalette(dark);
    spin.resize(120, 40);
    spin.show();
    const QImage shot = spin.grab().toImage();
    // Rows holding white pixels in the buttons' column: the plus is taller than the minus' one stroke.
    auto white_rows = [&](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y) {
            for (int x = shot.width() - 16; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y) == QColor(Qt::white)) {
                    ++rows;
                    // One white pixel is enough for a row, so the result is the height of the
                    // symbol and not its area.
                    break;
                }
            }
        }
        return rows;
    };
    // The upper half holds the plus and the lower half the minus. At least 5 rows against at most
    // 3 keeps the two apart even with a stroke a few pixels thick.
    const int middle = shot.height() / 2;
    EXPECT_GE(white_rows(0, middle), 5);
    EXPECT_GE(white_rows(middle, shot.height()), 1);
    EXPECT_LE(white_rows(middle, shot.height()), 3);
}

// A shown table whose column widths are set before the policy first meets it.
class HeaderPolicyTest : public ::testing::Test, private WithApplication {
protected:
    void SetUp() override {
        model_.setColumnCount(3);
        model_.setRowCount(2);
        view_.setModel(&model_);
        // A vertical scroll bar would take width from the viewport whenever it appeared; without
        // it the widths below can be exact.
        view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.show();
    }

    void set_viewport_width(int width) {
        // Whatever surrounds the viewport, such as borders and the row header, is measured and
        // added, so that `width` is what the columns really get.
        const int frame = view_.width() - view_.viewport()->width();
        view_.resize(width + frame, 200);
        // A failed ASSERT leaves only this helper; the calling test goes on with the wrong width.
        ASSERT_EQ(view_.viewport()->width(), width);
    }

    QList<int> widths() const {
        QList<int> sizes;
        for (int column = 0; column < model_.columnCount(); ++column) {
            // Hidden columns are skipped, so the list can be shorter than the column count.
            if (!view_.isColumnHidden(column)) {
                sizes.append(header()->sectionSize(column));
            }
        }
        return sizes;
    }

    QHeaderView* header() const { return view_.horizontalHeader(); }

    // The widths are set before configure(), which takes them as the natural widths that the
    // sharing is based on.
    void start(QList<int> natural, int viewport_width) {
        set_viewport_width(viewport_width);
        for (int column = 0; column < natural.size(); ++column) {
            header()->resizeSection(column, natural[column]);
        }
        policy_.configure(&view_, false);
    }

    // Destroyed in reverse order: the policy first, then the view, and the model they use last.
    QStandardItemModel model_;
    QTableView view_;
    InteractiveHeaderPolicy policy_;
};

TEST_F(HeaderPolicyTest, ColumnsShareTheExtraWidthInProportionToWhatTheyHaveAboveTheMinimum) {
    // 600 - 3 * 24 leaves 528, and the weights add up to 108. 528 * 76 / 108 is rounded down to
    // 371 and 528 * 26 / 108 to 127. The last column takes the rest, 54, so no pixel is lost to
    // rounding.
    start({100, 50, 30}, 600);
    // extra 528 shared by weights 76, 26, 6 after the minimum of 24
    EXPECT_EQ(widths(), (QList<int>{24 + 371, 24 + 127, 600 - 395 - 151}));
    // The columns fill the viewport exactly, so there is nothing to scroll. Qt's own stretching of
    // the last section is off because it would compete with the policy, and Interactive keeps the
    // borders draggable.
    EXPECT_EQ(view_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(header()->stretchLastSection());
    EXPECT_EQ(header()->sectionResizeMode(1), QHeaderView::Interactive);

    set_viewport_width(200);
    policy_.fit_to_viewport(header());
    const QList<int> narrower = widths();
    // The sum must match to the pixel after shrinking as well, with no column under the minimum.
    EXPECT_EQ(std::accumulate(narrower.begin(), narrower.end(), 0), 200);
    for (int width : narrower) {
        EXPECT_GE(width, 24);
    }
}

TEST_F(HeaderPolicyTest, NarrowViewportsLowerTheMinimum) {
    // The weights add up to 132, so the first column gets 2 * 84 / 132 = 1 and the second 0, both
    // rounded down; the last takes the remaining pixel.
    start({100, 50, 30}, 50);
    // minimum 50 / 3 = 16, the 2 spare pixels shared by weights 84, 34, 14
    EXPECT_EQ(widths(), (QList<int>{17, 16, 17}));

    // 2 / 3 would round down to 0, but a column keeps at least 1 pixel, so here the columns are
    // wider together than the viewport.
    set_viewport_width(2);
    policy_.fit_to_viewport(header());
    EXPECT_EQ(widths(), (QList<int>{1, 1, 1}));

    set_viewport_width(400);  // with room again, the minimum of 24 is back
    policy_.fit_to_viewport(header());
    EXPECT_EQ(header()->minimumSectionSize(), 24);
    const QList<int> wide = widths();
    EXPECT_EQ(std::accumulate(wide.begin(), wide.end(), 0), 400);
}

TEST_F(HeaderPolicyTest, HiddenColumnsAreLeftOut) {
    // Hidden before the policy is configured. The column gets neither a minimum nor a share: 300 -
    // 2 * 24 = 252, of which the first gets 252 * 76 / 82 = 233.
    view_.setColumnHidden(1, true);
    start({100, 50, 30}, 300);
    // extra 252 shared by weights 76 and 6
    EXPECT_EQ(widths(), (QList<int>{24 + 233, 300 - 257}));
}

TEST_F(HeaderPolicyTest, DraggingTradesWidthWithTheNextColumnOnly) {
    start({100, 50, 30}, 600);
    // These are 395, 151 and 54, as worked out in the first test of this fixture. resizeSection()
    // sends the same signal as a drag of the border.
    const QList<int> before = widths();

    // There is no column to its right to trade with, so the change is undone.
    header()->resizeSection(2, before[2] + 40);  // the last column's border snaps back
    EXPECT_EQ(widths(), before);

    header()->resizeSection(0, before[0] + 30);
    EXPECT_EQ(widths(), (QList<int>{before[0] + 30, before[1] - 30, before[2]}));

    // The first two columns hold 546 together. The second keeps 24, so the first stops at 522
    // instead of 600 and the third is not touched.
    header()->resizeSection(0, 600);  // the neighbour gives what it has above 24, no more
    EXPECT_EQ(widths(), (QList<int>{before[0] + before[1] - 24, 24, before[2]}));

    header()->resizeSection(0, before[0]);  // narrowing widens the neighbour
    EXPECT_EQ(widths(), before);
}

TEST_F(HeaderPolicyTest, AsAnEventFilterItFitsEveryTableWhenShown) {
    InteractiveHeaderPolicy policy;
    // Installed on the application, the filter sees the events of all its widgets, so the table
    // below is never handed to the policy explicitly.
    testing::test_application().installEventFilter(&policy);
    {
        QStandardItemModel model(4, 3);
        model.setItem(0, 0,
                      new QStandardItem(QStringLiteral("Tornillo hexagonal de acero inoxidable M8 × 40")));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("12")));
        QTableView table;
        table.setModel(&model);
        table.resize(300, 150);
        table.show();
        // Lets queued events run before the widths are read.
        QCoreApplication::processEvents();
        const QList<int> sizes = {table.horizontalHeader()->sectionSize(0),
                                  table.horizontalHeader()->sectionSize(1),
                                  table.horizontalHeader()->sectionSize(2)};
        // The long text in column 0 would not fit in 300 pixels at its natural width, so the
        // columns must have been scaled down to the viewport.
        EXPECT_EQ(sizes[0] + sizes[1] + sizes[2], table.viewport()->width());
        EXPECT_GT(sizes[0], sizes[1]);  // sized to contents first
        EXPECT_EQ(table.horizontalScrollBar()->value(), 0);

        // A later change of size must lead to a new fit without a further call.
        table.resize(500, 150);
        QCoreApplication::processEvents();
        EXPECT_EQ(table.horizontalHeader()->length(), table.viewport()->width());
    }
    // The view and its header are gone: later events must not reach them through the policy.
    QTableView other;
    // Showing another table sends new events through the filter after the first table is
    // destroyed, which would reveal a pointer kept to it.
    other.show();
    QCoreApplication::processEvents();
    // Taken off again so that tables in later tests are not adjusted by this policy.
    testing::test_application().removeEventFilter(&policy);
}

}  // namespace
}  // namespace almacenario
