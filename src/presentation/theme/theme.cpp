/*
 * Turns a theme name into the application-wide Qt style sheet, and picks the application font. A
 * raw name, whether passed in or read from the settings, is first reduced to one of two themes.
 * That choice selects a palette, whose colours are joined with font sizes, radii and image paths
 * into a list of named tokens, and these replace the @name marks in a single template shared by
 * both themes. Applying a theme installs the result, records the name on the application and, on
 * request, saves it. The font is set separately, because the template gives sizes but no family.
 */
#include "presentation/theme/theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>

namespace almacenario {

// Designated initialisers have to follow the declaration order of Palette. The values are pasted
// into the style sheet as text, so each must be a colour form that Qt style sheets accept. Some
// entries are drawn on top of each other and should be changed together: text_on_primary on
// primary, selection_text on selection, danger_text on danger_background.
const Palette DARK_PALETTE = {
    .text_primary = "#E8EDF3",
    .text_strong = "#FFFFFF",
    .text_muted = "#8B98A7",
    .text_subtle = "#7F8B99",
    .text_disabled = "#66717D",
    .text_nav = "#AAB4C0",
    .text_header = "#AEB9C5",
    .text_statusbar = "#718091",
    .text_on_primary = "#FFFFFF",
    .selection_text = "#FFFFFF",
    .background_app = "#0F141A",
    .background_sidebar = "#111820",
    .background_tooltip = "#171E27",
    .background_button = "#1B2430",
    .background_button_hover = "#222E3B",
    .background_button_pressed = "#18212B",
    .background_button_disabled = "#151B22",
    .background_card = "#151C24",
    .background_table_alt = "#131B23",
    .background_header = "#18212B",
    .background_statusbar = "#0D1217",
    .spin_button_background = "#24446A",
    .spin_button_hover = "#2E5A8C",
    .border_soft = "#202A35",
    .border_default = "#2A3746",
    .border_hover = "#3B4D60",
    .border_card = "#222D39",
    .border_header = "#24303C",
    .border_grid = "#1F2934",
    .border_statusbar = "#1F2933",
    .border_scroll = "#2B3744",
    .border_disabled = "#202832",
    .primary = "#2F6FED",
    .primary_hover = "#3B7AF2",
    .primary_focus = "#4C83F1",
    .primary_soft = "#1B2B42",
    .primary_text_soft = "#8AB4FF",
    .selection = "#1E3D66",
    .danger_background = "#351A1E",
    .danger_border = "#633038",
    .danger_text = "#FFB3BB",
};

// Fills the same names as the dark palette, but hover shades move the other way: primary_hover is
// darker than primary here (#245FD2 against #2F6FED) and lighter in the dark palette (#3B7AF2).
// background_sidebar also colours input fields, lists and scroll bars, so changing it reaches far
// beyond the sidebar. The plus and minus images are shared by both themes, so
// spin_button_background must contrast with them in each.
const Palette LIGHT_PALETTE = {
    .text_primary = "#1F2937",
    .text_strong = "#111827",
    .text_muted = "#526071",
    .text_subtle = "#64748B",
    .text_disabled = "#94A3B8",
    .text_nav = "#334155",
    .text_header = "#334155",
    .text_statusbar = "#475569",
    .text_on_primary = "#FFFFFF",
    .selection_text = "#172033",
    .background_app = "#F4F7FB",
    .background_sidebar = "#FFFFFF",
    .background_tooltip = "#FFFFFF",
    .background_button = "#F8FAFC",
    .background_button_hover = "#EEF2F7",
    .background_button_pressed = "#E2E8F0",
    .background_button_disabled = "#F1F5F9",
    .background_card = "#FFFFFF",
    .background_table_alt = "#F8FAFC",
    .background_header = "#EEF2F7",
    .background_statusbar = "#F8FAFC",
    .spin_button_background = "#2563EB",
    .spin_button_hover = "#1D4ED8",
    .border_soft = "#DCE3EC",
    .border_default = "#CBD5E1",
    .border_hover = "#94A3B8",
    .border_card = "#D8E0EA",
    .border_header = "#D2DAE5",
    .border_grid = "#E2E8F0",
    .border_statusbar = "#DCE3EC",
    .border_scroll = "#B5C0CD",
    .border_disabled = "#E2E8F0",
    .primary = "#2F6FED",
    .primary_hover = "#245FD2",
    .primary_focus = "#2563EB",
    .primary_soft = "#E8F0FF",
    .primary_text_soft = "#1D4ED8",
    .selection = "#D7E5FF",
    .danger_background = "#FFF1F2",
    .danger_border = "#FDA4AF",
    .danger_text = "#B42318",
};

namespace {

// Later rules win over earlier ones of equal weight, so the order matters.
const char* const STYLESHEET_TEMPLATE = R"QSS(
QWidget { font-size: @body_pt; color: @text_primary; }
QWidget:disabled { color: @text_disabled; }
QMainWindow, QDialog { background-color: @background_app; }
QToolTip {
    color: @text_primary;
    background-color: @background_tooltip;
    border: 1px solid @border_scroll;
    padding: 6px;
}
#Sidebar { background-color: @background_sidebar; border-right: 1px solid @border_soft; }
#BrandTitle { font-size: @brand_pt; font-weight: 700; color: @text_strong; }
#BrandSubtitle { color: @text_subtle; font-size: @small_pt; }
#TopBar { background-color: @background_app; border-bottom: 1px solid @border_soft; }
#PageTitle { font-size: @page_title_pt; font-weight: 700; color: @text_strong; }
#PageSubtitle { color: @text_muted; }
QPushButton {
    background-color: @background_button;
    border: 1px solid @border_default;
    border-radius: @radius_medium;
    padding: 8px 12px;
    color: @text_primary;
}
QPushButton:hover { background-color: @background_button_hover; border-color: @border_hover; }
QPushButton:pressed { background-color: @background_button_pressed; }
QPushButton:checked { background-color: @selection; border-color: @primary; color: @selection_text; }
QPushButton:disabled {
    color: @text_disabled;
    background-color: @background_button_disabled;
    border-color: @border_disabled;
}
QPushButton::menu-indicator {
    subcontrol-origin: content;
    subcontrol-position: center right;
    width: 18px;
    height: 12px;
}
QPushButton#PrimaryButton {
    background-color: @primary;
    border-color: @primary;
    color: @text_on_primary;
    font-weight: 600;
}
QPushButton#PrimaryButton:hover { background-color: @primary_hover; }
QPushButton#DangerButton {
    background-color: @danger_background;
    border-color: @danger_border;
    color: @danger_text;
}
QPushButton#PrimaryButton:disabled, QPushButton#DangerButton:disabled {
    color: @text_disabled;
    background-color: @background_button_disabled;
    border-color: @border_disabled;
}
QPushButton#NavButton {
    background-color: transparent;
    border: none;
    border-radius: @radius_medium;
    padding: 10px 12px;
    text-align: left;
    color: @text_nav;
    font-weight: 600;
}
QPushButton#NavButton:hover { background-color: @background_button_pressed; color: @text_strong; }
QPushButton#NavButton:checked { background-color: @primary_soft; color: @primary_text_soft; }
QPushButton#NavButton:disabled { color: @text_disabled; }
QFrame#Card {
    background-color: @background_card;
    border: 1px solid @border_card;
    border-radius: @radius_large;
}
QLabel#MetricValue { font-size: @metric_value_pt; font-weight: 700; color: @text_strong; }
QLabel#MetricLabel { color: @text_muted; font-size: @small_pt; font-weight: 600; }
QLabel#SectionTitle { font-size: @section_title_pt; font-weight: 700; color: @text_strong; }
QLabel#PageTitle:disabled, QLabel#PageSubtitle:disabled, QLabel#SectionTitle:disabled,
QLabel#MetricValue:disabled, QLabel#MetricLabel:disabled {
    color: @text_disabled;
}
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateTimeEdit {
    background-color: @background_sidebar;
    color: @text_primary;
    border: 1px solid @border_default;
    border-radius: @radius_small;
    padding: 7px 9px;
    selection-background-color: @primary;
    selection-color: @text_on_primary;
}
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button {
    background-color: @spin_button_background;
    border-left: 1px solid @border_default;
    width: 22px;
}
QSpinBox::up-button:hover,
QSpinBox::down-button:hover,
QDoubleSpinBox::up-button:hover,
QDoubleSpinBox::down-button:hover {
    background-color: @spin_button_hover;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url(@spin_plus_image); width: 13px; height: 13px; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: url(@spin_minus_image); width: 13px; height: 13px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled,
QComboBox:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QDateTimeEdit:disabled {
    background-color: @background_button_disabled;
    border-color: @border_disabled;
}
QSpinBox::up-button:disabled,
QSpinBox::down-button:disabled,
QDoubleSpinBox::up-button:disabled,
QDoubleSpinBox::down-button:disabled {
    background-color: @border_hover;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus,
QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateTimeEdit:focus {
    border-color: @primary_focus;
}
QDateTimeEdit::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 20px;
    border: none;
    background-color: transparent;
}
QDateTimeEdit::down-arrow { image: url(@combo_arrow_image); width: 10px; height: 6px; }
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 20px;
    border: none;
    background-color: transparent;
}
QComboBox::down-arrow { image: url(@combo_arrow_image); width: 10px; height: 6px; }
QComboBox QAbstractItemView {
    background-color: @background_card;
    color: @text_primary;
    border: 1px solid @border_default;
    selection-background-color: @selection;
    selection-color: @selection_text;
}
QListWidget, QListView, QTableWidget, QTableView, QTreeWidget, QTreeView {
    background-color: @background_sidebar;
    color: @text_primary;
    alternate-background-color: @background_table_alt;
    border: 1px solid @border_card;
    border-radius: 9px;
    gridline-color: @border_grid;
    selection-background-color: @selection;
    selection-color: @selection_text;
}
QHeaderView { background-color: @background_header; }
QTableCornerButton::section { background-color: @background_header; border: 1px solid @border_header; }
QHeaderView::section {
    background-color: @background_header;
    color: @text_header;
    border: none;
    border-right: 1px solid @border_header;
    border-bottom: 1px solid @border_header;
    padding: 8px;
    font-weight: 600;
}
QTableWidget::item, QTreeWidget::item, QListWidget::item { padding: 6px; }
QCheckBox, QRadioButton { color: @text_primary; spacing: 8px; }
QCheckBox::indicator, QRadioButton::indicator, QMenu::indicator {
    width: 14px;
    height: 14px;
    border: 2px solid @border_hover;
    background-color: @background_sidebar;
}
QMenu::indicator { width: 12px; height: 12px; margin-left: 6px; }
QCheckBox::indicator, QMenu::indicator:non-exclusive { border-radius: 4px; }
QRadioButton::indicator { border-radius: 9px; }
QMenu::indicator:exclusive { border-radius: 8px; }
QCheckBox::indicator:checked, QMenu::indicator:non-exclusive:checked {
    background-color: @primary;
    border-color: @primary;
    image: url(@check_tick_image);
}
QRadioButton::indicator:checked, QMenu::indicator:exclusive:checked {
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 @primary, stop: 0.55 @primary,
                                      stop: 0.65 @background_sidebar, stop: 1 @background_sidebar);
    border-color: @primary;
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled, QMenu::indicator:disabled {
    background-color: @background_button_disabled;
    border-color: @border_default;
}
QCheckBox::indicator:checked:disabled, QMenu::indicator:non-exclusive:checked:disabled {
    background-color: @text_disabled;
    border-color: @text_disabled;
}
QRadioButton::indicator:checked:disabled, QMenu::indicator:exclusive:checked:disabled {
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 @text_disabled, stop: 0.55 @text_disabled,
                                      stop: 0.65 @background_button_disabled,
                                      stop: 1 @background_button_disabled);
    border-color: @text_disabled;
}
QGroupBox {
    color: @text_strong;
    border: 1px solid @border_card;
    border-radius: @radius_medium;
    margin-top: 10px;
    padding-top: 10px;
}
QMenuBar { background-color: @background_app; color: @text_primary; }
QMenuBar::item:selected { background-color: @background_button_hover; }
QMenu { background-color: @background_card; color: @text_primary; border: 1px solid @border_default; }
QMenu::item { padding: 7px 28px 7px 10px; }
QMenu::item:selected { background-color: @selection; color: @selection_text; }
QMenu::separator { height: 1px; background-color: @border_hover; margin: 5px 8px; }
QTabWidget::pane { border: 1px solid @border_card; background-color: @background_card; }
QTabBar::tab {
    background-color: @background_button;
    color: @text_primary;
    border: 1px solid @border_default;
    padding: 7px 11px;
}
QTabBar::tab:selected { background-color: @primary_soft; color: @primary_text_soft; }
QTabBar::tab:disabled { color: @text_disabled; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background-color: @background_sidebar; width: 12px; }
QScrollBar::handle:vertical { background-color: @border_scroll; min-height: 28px; border-radius: 6px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
QScrollBar:horizontal { background-color: @background_sidebar; height: 12px; }
QScrollBar::handle:horizontal { background-color: @border_scroll; min-width: 28px; border-radius: 6px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }
QStatusBar {
    background-color: @background_statusbar;
    color: @text_statusbar;
    border-top: 1px solid @border_statusbar;
}
)QSS";

// Builds a font size with its unit, so 10 becomes "10pt". QString::number ignores the locale,
// which keeps the text valid in a style sheet.
QString points(int size) {
    return QString::number(size) + QStringLiteral("pt");
}
// Same for lengths such as corner radii: 8 becomes "8px".
QString pixels(int size) {
    return QString::number(size) + QStringLiteral("px");
}

}  // namespace

// Matches the status exactly, with no trimming or case folding, so "Bajo" gets the neutral colours
// and not those of "bajo". The colours are fixed and do not follow the theme.
StatusColors status_colors(const QString& status) {
    if (status == QLatin1String("correcto")) {
        return {"#173827", "#8FE3B0"};
    }
    if (status == QLatin1String("bajo")) {
        return {"#493A16", "#FFD37A"};
    }
    if (status == QLatin1String("agotado")) {
        return {"#4A2025", "#FF9DA8"};
    }
    // An empty or unknown status is not an error: it gets this neutral pair.
    return {"#24303B", "#D5DEE8"};
}

// Light has to be asked for by name; an invalid variant, one without a text form or an unknown
// name ends up dark. The input is trimmed and put in lower case before it is compared, so
// THEME_LIGHT must itself be lower case without outer blanks, or it would never match.
QString normalize_theme(const QVariant& value) {
    const QString text = value.isValid() ? value.toString().trimmed().toLower() : QString();
    return text == THEME_LIGHT ? THEME_LIGHT : THEME_DARK;
}

// Accepts a raw name, since it normalises it here. The reference points to a constant that lives
// as long as the program, so callers may keep it.
const Palette& palette_for_theme(const QString& name) {
    return normalize_theme(name) == THEME_LIGHT ? LIGHT_PALETTE : DARK_PALETTE;
}

// Reads the settings on each call and normalises what it finds, so a damaged or outdated value
// still gives a usable theme.
QString saved_theme() {
    return normalize_theme(read_setting(Setting::UiTheme));
}

// Each name in the list is what follows the @ in the template. The macro turns one token into both
// the name and the Palette member it reads: background_app gives {"background_app", "#0F141A"} in
// the dark theme. A new colour therefore needs a Palette member, a value in both palettes and an
// entry in ALMACENARIO_PALETTE_TOKENS before the template can use it.
std::vector<std::pair<QString, QString>> theme_tokens(const QString& name) {
    const Palette& palette = palette_for_theme(name);
    std::vector<std::pair<QString, QString>> tokens = {
#define ALMACENARIO_PALETTE_ENTRY(token) {QStringLiteral(#token), QString::fromLatin1(palette.token)},
        ALMACENARIO_PALETTE_TOKENS(ALMACENARIO_PALETTE_ENTRY)
#undef ALMACENARIO_PALETTE_ENTRY
    };
    // Sizes and radii carry their unit already, so the template must not add one after the mark.
    // Of these entries only the combo box arrow depends on the theme.
    tokens.insert(tokens.end(), {
                                    {QStringLiteral("body_pt"), points(TYPOGRAPHY.body_pt)},
                                    {QStringLiteral("brand_pt"), points(TYPOGRAPHY.brand_pt)},
                                    {QStringLiteral("page_title_pt"), points(TYPOGRAPHY.page_title_pt)},
                                    {QStringLiteral("section_title_pt"), points(TYPOGRAPHY.section_title_pt)},
                                    {QStringLiteral("metric_value_pt"), points(TYPOGRAPHY.metric_value_pt)},
                                    {QStringLiteral("small_pt"), points(TYPOGRAPHY.small_pt)},
                                    {QStringLiteral("radius_small"), pixels(LAYOUT.radius_small)},
                                    {QStringLiteral("radius_medium"), pixels(LAYOUT.radius_medium)},
                                    {QStringLiteral("radius_large"), pixels(LAYOUT.radius_large)},
                                    {QStringLiteral("spin_plus_image"), SPIN_PLUS_IMAGE},
                                    {QStringLiteral("spin_minus_image"), SPIN_MINUS_IMAGE},
                                    {QStringLiteral("check_tick_image"), CHECK_TICK_IMAGE},
                                    {QStringLiteral("combo_arrow_image"), normalize_theme(name) == THEME_LIGHT
                                                                              ? COMBO_ARROW_LIGHT_IMAGE
                                                                              : COMBO_ARROW_DARK_IMAGE},
                                });
    return tokens;
}

// The raw literal starts with a line break after its opening delimiter. Trimming removes that and
// the blanks at the end, and one newline is put back, so the text starts at the first rule and
// ends in exactly one line break.
QString stylesheet_template() {
    return QString::fromUtf8(STYLESHEET_TEMPLATE).trimmed() + QLatin1Char('\n');
}

// Replaces the marks in one pass from left to right. Inserted values are not scanned again, so a
// value that contained an @name itself would stay as it is.
QString build_stylesheet(const QString& name) {
    QHash<QString, QString> values;
    // The hash gives lookup by name; if a name appeared twice in the list, the later value would
    // win.
    for (const auto& [token, value] : theme_tokens(name)) {
        values.insert(token, value);
    }
    // Takes the longest run of lower-case letters and underscores, so @primary_soft is never read
    // as @primary followed by "_soft". A token name with a digit, a hyphen or a capital would be
    // cut short there. The expression is static, so it is compiled once and reused by later calls.
    static const QRegularExpression placeholder(QStringLiteral("@([a-z_]+)"));
    const QString source = stylesheet_template();
    QString result;
    // Only a size hint that saves reallocations; a longer result still grows as needed.
    result.reserve(source.size() + source.size() / 8);
    // Position in the source just after the last mark handled; the text before it is already in
    // the result.
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the plain text between two marks. In the dark theme "color: @text_muted; }" gives
        // "color: " here, then "#8B98A7" from the lookup, while "; }" waits for the next round or
        // the final copy.
        result += QStringView(source).mid(last, match.capturedStart() - last);
        // An unknown token is left in place, where the stylesheet tests find it.
        result += values.value(match.captured(1), match.captured(0));
        last = match.capturedEnd();
    }
    // Without this the rules after the last mark would be lost. With no marks at all, last is
    // still 0 and the whole source is copied.
    result += QStringView(source).mid(last);
    return result;
}

// Normalises once at the start, so the style sheet, the property, the saved value and the returned
// name agree even when the caller passes an unknown name.
QString apply_theme(QApplication& application, const QString& name, bool persist) {
    const QString theme = normalize_theme(name);
    // Replaces the whole application style sheet, so no rule of the previous theme remains.
    application.setStyleSheet(build_stylesheet(theme));
    // Set after the style sheet, so code that reacts to the property change finds the new look
    // already installed.
    application.setProperty(THEME_PROPERTY, theme);
    // Without persist only the running application changes, and saved_theme() keeps returning the
    // earlier choice.
    if (persist) {
        auto settings = open_settings();
        write_setting(*settings, Setting::UiTheme, theme);
        // Asks for the change to be written out now instead of at some later moment.
        settings->sync();
    }
    return theme;
}

// Depends only on its arguments, so it can be called with any list of families. The outer loop
// runs over the preferred names, so their order decides and not that of the installed list: with A
// preferred to B and "b", "a" installed, the result is "a".
QString resolve_font_family(const QStringList& installed_families, const QString& current_family) {
    for (const char* preferred : TYPOGRAPHY.families) {
        const QString wanted = QString::fromLatin1(preferred);
        for (const QString& installed : installed_families) {
            if (installed.compare(wanted, Qt::CaseInsensitive) == 0) {
                // Returns the spelling of the installed family, not that of the preferred list.
                return installed;
            }
        }
    }
    // No preferred family is installed: keep the current one, and use Arial only when its name is
    // blank.
    const QString current = current_family.trimmed();
    return current.isEmpty() ? QStringLiteral("Arial") : current;
}

// The font database needs a running GUI application; taking a reference to it makes the caller
// have one.
QString resolve_font_family(const QApplication& application) {
    Q_UNUSED(application);
    return resolve_font_family(QFontDatabase::families(), QApplication::font().family());
}

// Starts from the current application font, so weight, style and other attributes are kept and
// only family and size change. The size is the same body_pt that the style sheet gives to QWidget,
// which keeps both in step.
QString apply_application_font(QApplication& application) {
    const QString family = resolve_font_family(application);
    QFont font = QApplication::font();
    font.setFamily(family);
    font.setPointSize(TYPOGRAPHY.body_pt);
    QApplication::setFont(font);
    return family;
}

}  // namespace almacenario
