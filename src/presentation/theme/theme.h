#pragma once

#include "app/settings.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

class QApplication;

namespace almacenario {

inline const QString THEME_DARK = QStringLiteral("oscuro");
inline const QString THEME_LIGHT = QStringLiteral("claro");
// Dynamic property of the application object holding the theme in force.
inline constexpr const char* THEME_PROPERTY = "almacenarioTheme";

// Object names the stylesheet addresses.
inline const QString OBJECT_SIDEBAR = QStringLiteral("Sidebar");
inline const QString OBJECT_BRAND_TITLE = QStringLiteral("BrandTitle");
inline const QString OBJECT_BRAND_SUBTITLE = QStringLiteral("BrandSubtitle");
inline const QString OBJECT_TOP_BAR = QStringLiteral("TopBar");
inline const QString OBJECT_PAGE_TITLE = QStringLiteral("PageTitle");
inline const QString OBJECT_PAGE_SUBTITLE = QStringLiteral("PageSubtitle");
inline const QString OBJECT_NAV_BUTTON = QStringLiteral("NavButton");
inline const QString OBJECT_PRIMARY_BUTTON = QStringLiteral("PrimaryButton");
inline const QString OBJECT_DANGER_BUTTON = QStringLiteral("DangerButton");
inline const QString OBJECT_CARD = QStringLiteral("Card");
inline const QString OBJECT_METRIC_VALUE = QStringLiteral("MetricValue");
inline const QString OBJECT_METRIC_LABEL = QStringLiteral("MetricLabel");
inline const QString OBJECT_SECTION_TITLE = QStringLiteral("SectionTitle");

// The colour tokens of a theme, each "#RRGGBB".
// clang-format off
#define ALMACENARIO_PALETTE_TOKENS(X) \
    X(text_primary) X(text_strong) X(text_muted) X(text_subtle) X(text_disabled) X(text_nav) \
    X(text_header) X(text_statusbar) X(text_on_primary) X(selection_text) \
    X(background_app) X(background_sidebar) X(background_tooltip) X(background_button) \
    X(background_button_hover) X(background_button_pressed) X(background_button_disabled) \
    X(background_card) X(background_table_alt) X(background_header) X(background_statusbar) \
    X(spin_button_background) X(spin_button_hover) \
    X(border_soft) X(border_default) X(border_hover) X(border_card) X(border_header) X(border_grid) \
    X(border_statusbar) X(border_scroll) X(border_disabled) \
    X(primary) X(primary_hover) X(primary_focus) X(primary_soft) X(primary_text_soft) X(selection) \
    X(danger_background) X(danger_border) X(danger_text)
// clang-format on

struct Palette {
#define ALMACENARIO_PALETTE_FIELD(name) const char* name;
    ALMACENARIO_PALETTE_TOKENS(ALMACENARIO_PALETTE_FIELD)
#undef ALMACENARIO_PALETTE_FIELD
};

extern const Palette DARK_PALETTE;
extern const Palette LIGHT_PALETTE;

struct Typography {
    const char* families[3] = {"Segoe UI Variable", "Segoe UI", "Arial"};
    int body_pt = 10;
    int brand_pt = 17;
    int page_title_pt = 20;
    int section_title_pt = 13;
    int metric_value_pt = 24;
    int small_pt = 9;
};
inline constexpr Typography TYPOGRAPHY{};

struct LayoutMetrics {
    int window_default_width = 1460;
    int window_default_height = 900;
    int window_min_width = 1120;
    int window_min_height = 720;
    int sidebar_width = 230;
    int radius_small = 7;
    int radius_medium = 8;
    int radius_large = 12;
};
inline constexpr LayoutMetrics LAYOUT{};

struct StatusColors {
    const char* background;
    const char* text;
};
// The same in both themes; unknown statuses take the default colours.
StatusColors status_colors(const QString& status);

inline constexpr const char* SPIN_ARROW_COLOR = "#FFFFFF";
inline const QString SPIN_PLUS_IMAGE = QStringLiteral(":/icons/spin_plus.svg");
inline const QString SPIN_MINUS_IMAGE = QStringLiteral(":/icons/spin_minus.svg");
// The white tick of a checked check box or menu entry, drawn over the primary colour.
inline const QString CHECK_TICK_IMAGE = QStringLiteral(":/icons/check_tick.svg");
// The arrow of a combo box, drawn in each theme's muted text colour.
inline const QString COMBO_ARROW_DARK_IMAGE = QStringLiteral(":/icons/combo_arrow_dark.svg");
inline const QString COMBO_ARROW_LIGHT_IMAGE = QStringLiteral(":/icons/combo_arrow_light.svg");

// "claro" for claro in any case with any surrounding blanks; "oscuro" for anything else, no value included.
QString normalize_theme(const QVariant& value);
const Palette& palette_for_theme(const QString& name);
QString saved_theme();

// Token name and value for a theme: the palette, the type sizes ("10pt") and the corner radii ("8px").
std::vector<std::pair<QString, QString>> theme_tokens(const QString& name);
// The stylesheet with "@token" placeholders.
QString stylesheet_template();
QString build_stylesheet(const QString& name);

// Sets the stylesheet of the theme on the application and records it in the application's property;
// with `persist` it also writes ui/theme and flushes the settings store. Returns the normalised name.
QString apply_theme(QApplication& application, const QString& name, bool persist = true);

// First preferred family installed (compared ignoring case, spelled as installed); otherwise the current
// family when it is not blank, else "Arial".
QString resolve_font_family(const QStringList& installed_families, const QString& current_family);
QString resolve_font_family(const QApplication& application);
// Sets the resolved family at 10 pt as the application font and returns the family.
QString apply_application_font(QApplication& application);

}  // namespace almacenario
