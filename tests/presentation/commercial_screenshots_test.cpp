/*
 * Fills one set of sample records, opens the commercial windows on it once per language and saves
 * what each one draws as a PNG, some of them a second time at their smallest size. Fonts, theme,
 * translations and column fitting are installed on the application before any window is built, so
 * the windows take them up. These belong to the application and not to a window, so the end of the
 * test undoes what would carry over to others.
 */
#include "commercial_view_fixture.h"
#include "presentation/commercial/material_suppliers_dialog.h"
#include "presentation/commercial/productivity_panel.h"
#include "presentation/commercial/stock_locations_dialog.h"
#include "presentation/commercial/tariff_prices_dialog.h"
#include "presentation/commercial/trade_entry_dialog.h"
#include "presentation/commercial/trade_history_dialog.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/theme/interactive_header_policy.h"
#include "presentation/theme/theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTableView>
#include <QTest>

namespace almacenario {
namespace {

// Not a check: with ALMACENARIO_SCREENSHOT_DIR set, writes pictures of every commercial window at its
// default size in Spanish and German for a person to look at.
TEST(CommercialScreenshots, EveryWindowInSpanishAndGerman) {
    const QString folder = qEnvironmentVariable("ALMACENARIO_SCREENSHOT_DIR");
    // An unset variable and an empty one both give an empty string. GTEST_SKIP returns at once, so
    // a skipped run creates no folder and no data.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ALMACENARIO_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    // Built here and not as a fixture base, so the sample data is set up only when pictures are
    // wanted.
    testing::CommercialViews data;
    testing::IsolatedSettings settings;
    QApplication& application = data.application;
    apply_application_font(application);
    apply_theme(application, THEME_LIGHT, false);
    install_translation_manager(application);
    // Columns are fitted as the program fits them.
    auto* header_policy = new InteractiveHeaderPolicy(&application);
    application.installEventFilter(header_policy);

    const Id shelf = data.location(QStringLiteral("Estantería A"));
    const Id material_id = data.article(QStringLiteral("TOR-0008"), shelf);
    data.inventory.register_entry(material_id, 12, {.location_id = shelf});
    const Supplier supplier =
        data.commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Suministros Norte")});
    data.commercial.record_supplier_price(material_id, supplier.id, QStringLiteral("SN-114"), true,
                                          data.net_price("0.42"));
    data.commercial.save_tariff_price(material_id, QStringLiteral("particular"), data.net_price("0.95"));
    data.trade(QStringLiteral("compra"),
               {{.material_id = material_id, .quantity = 20, .unit_net = AmountInput("0.40")}},
               QStringLiteral("F-2026-031"));
    data.trade(QStringLiteral("venta"),
               {{.material_id = material_id, .quantity = 5, .unit_net = AmountInput("0.95")}},
               QStringLiteral("T-118"));
    // Read after the stock entry and the trades, so the windows get the article as those left it.
    const Material material = data.inventory.get_material(material_id);
    const AuthorizedServices services = data.services();

    // Shows the widget and lets events run for about 150 ms, five rounds of 30, so that layout and
    // column widths can settle before the grab. A picture that cannot be written fails the test,
    // but the remaining ones are still made.
    const auto save = [&](QWidget& widget, const QString& name) {
        widget.show();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(30);
        }
        EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    };
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("de")}) {
        // Set before the windows are built. Each block below destroys its window at the closing
        // brace, so none lives on into the next language.
        apply_language(language, false);
        {
            TradeEntryDialog entry(services, material_id);
            entry.add_line();
            save(entry, QStringLiteral("trade_entry_") + language);
            entry.resize(entry.minimumSizeHint());
            save(entry, QStringLiteral("trade_entry_minimum_") + language);
        }
        {
            TradeHistoryDialog history(services);
            save(history, QStringLiteral("trade_history_") + language);
            history.resize(history.minimumSize());
            save(history, QStringLiteral("trade_history_minimum_") + language);
            history.table()->selectRow(0);
            // front() needs at least one document; the purchase and the sale stored above provide
            // it.
            const TradeDocument document = history.documents().front();
            TradeDetailDialog detail(document, data.commercial.get_trade_lines(document.id));
            save(detail, QStringLiteral("trade_detail_") + language);
        }
        {
            MaterialSuppliersDialog suppliers(services, material);
            save(suppliers, QStringLiteral("material_suppliers_") + language);
            suppliers.resize(suppliers.minimumSize());
            save(suppliers, QStringLiteral("material_suppliers_minimum_") + language);
        }
        {
            TariffPricesDialog tariffs(services, material);
            save(tariffs, QStringLiteral("tariff_prices_") + language);
        }
        {
            StockLocationsDialog stock(services, material);
            save(stock, QStringLiteral("stock_locations_") + language);
        }
        {
            ProductivityPanel panel(services);
            panel.load_material(material);
            // The panel is normally part of another window, so it gets a fixed width here and the
            // height its content asks for.
            panel.resize(640, panel.sizeHint().height());
            save(panel, QStringLiteral("productivity_") + language);
        }
    }
    // Deleting the policy also removes it as an event filter. Style sheet and language are reset
    // too, or tests run later in the same process would inherit them.
    delete header_policy;
    application.setStyleSheet(QString());
    testing::reset_interface_language();
}

}  // namespace
}  // namespace almacenario
