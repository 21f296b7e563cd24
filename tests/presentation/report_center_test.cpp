/*
 * Checks the report dialog's tabs, filters, currency and exports on top of real report services
 * over a test database. A test fills the data first, gets its authorized services from services(),
 * and builds the dialog, whose summaries and tables are ready as soon as it opens. A changed
 * filter takes effect through refresh(), and export_report() returns the written path or nothing
 * when refused. The interface language is shared by the tests, so it is set to Spanish before and
 * after each one.
 */
#include "presentation/reports/report_center_dialog.h"

#include "app/settings.h"
#include "application/authorization/authorized_commercial_service.h"
#include "application/authorization/authorized_report_service.h"
#include "application/commercial/commercial_service.h"
#include "application/reports/report_service.h"
#include "article_pages_fixture.h"
#include "infrastructure/files/csv_pdf_report_exporter.h"
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"
#include "infrastructure/sqlite/sqlite_report_gateway.h"
#include "presentation/i18n/translation_manager.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

namespace almacenario {
namespace {

class ReportCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        manager_ = install_translation_manager(*QCoreApplication::instance());
        manager_->set_language(QStringLiteral("es"), false);
        paths_.exports = exports_.path();
    }
    // The export test switches to English; without this the change could reach later tests in the
    // same process.
    void TearDown() override { manager_->set_language(QStringLiteral("es"), false); }

    // Builds the services a dialog gets, with the given permissions applied to the base set, the
    // reports and, if asked for, the commercial part. The gateways share one database, so a report
    // sees what the other services stored.
    AuthorizedServices services(const PermissionSet& permissions = ALL_PERMISSIONS,
                                bool with_commercial = false) {
        AuthorizedServices authorized = data.authorized(permissions);
        AuthSession session;
        session.permissions = permissions;
        // Stays null unless requested, and the report service is then built without it; that is
        // how the first test gets the commercial tab's "no está disponible" text.
        std::shared_ptr<CommercialService> commercial;
        if (with_commercial) {
            commercial = std::make_shared<CommercialService>(
                std::make_shared<SQLiteCommercialGateway>(data.temp.shared()), data.inventory_service,
                data.catalog);
            // The report service below receives this same commercial object, so a document
            // recorded through the authorized wrapper appears in the reports.
            authorized.commercial = std::make_shared<AuthorizedCommercialService>(commercial, session);
        }
        authorized.reports = std::make_shared<AuthorizedReportService>(
            std::make_shared<ReportService>(data.inventory_service,
                                            std::make_shared<SQLiteReportGateway>(data.temp.shared()),
                                            std::make_shared<CsvPdfReportExporter>(), commercial),
            session);
        return authorized;
    }

    QString cell(QTableView* table, int row, int column) {
        return table->model()->index(row, column).data().toString();
    }

    // Declared first, so settings are isolated before the services are built and until they are
    // destroyed.
    testing::IsolatedSettings settings_;
    testing::ArticleServices data;
    TranslationManager* manager_ = nullptr;
    QTemporaryDir exports_;
    AppPaths paths_;
};

TEST_F(ReportCenterTest, OpensOnEveryTabWithItsSummary) {
    // Starts at 2 and the exit below leaves 1, under the minimum of 5 but not 0, so it counts as
    // low and not as out of stock.
    const Material low = data.with_stock(
        data.article(QStringLiteral("B-1"), QStringLiteral("Brida"), {.minimum_stock = 5}), 2);
    data.with_stock(data.article(QStringLiteral("C-1"), QStringLiteral("Codo")), 9);
    data.inventory_service->register_exit(low.id, 1, {.reference = QStringLiteral("OT-7")});
    ReportCenterDialog dialog(services(), paths_);
    using Tab = ReportCenterDialog::Tab;
    EXPECT_EQ(
        dialog.summary(Tab::Stock),
        QStringLiteral("Artículos: 2 · Correctos: 1 · Bajo mínimo: 1 · Agotados: 0 · Sin ubicación: 2"));
    // Giving stock to two articles makes two entries; with the exit that is three movements.
    EXPECT_EQ(dialog.summary(Tab::Movements),
              QStringLiteral("Movimientos: 3 · Entradas: 2 · Salidas: 1 · Ajustes: 0 · Otros: 0"));
    EXPECT_EQ(dialog.summary(Tab::Commercial), QStringLiteral("El módulo comercial no está disponible."));
    QTableView* movements = dialog.table(Tab::Movements);
    ASSERT_EQ(movements->model()->rowCount(), 3);
    // The exit was registered last and comes in the first row, with its quantity shown as
    // negative.
    EXPECT_EQ(cell(movements, 0, 3), QStringLiteral("Salida"));
    EXPECT_EQ(cell(movements, 0, 4), QStringLiteral("-1"));
    EXPECT_EQ(cell(movements, 0, 5), QStringLiteral("1"));
    EXPECT_EQ(cell(movements, 0, 7), QStringLiteral("OT-7"));
    EXPECT_EQ(dialog.minimumSize(), QSize(960, 620));
}

// The screen keeps the Spanish status while the file carries the user's language.
TEST_F(ReportCenterTest, ExportsCarryTheUserLanguage) {
    data.with_stock(data.article(QStringLiteral("B-1"), QStringLiteral("Brida"), {.minimum_stock = 5}), 2);
    data.with_stock(data.article(QStringLiteral("C-1"), QStringLiteral("Codo")), 9);
    ReportCenterDialog dialog(services(), paths_);
    using Tab = ReportCenterDialog::Tab;
    // Looked up by its data value, so the test depends neither on the position of the entry nor on
    // its translated text.
    dialog.stock_status()->setCurrentIndex(dialog.stock_status()->findData(QStringLiteral("low")));
    ASSERT_TRUE(dialog.refresh(Tab::Stock));
    // Must follow the refresh: the table was filled in Spanish and keeps "Bajo", while the export
    // below writes its texts in English.
    manager_->set_language(QStringLiteral("en"), false);
    EXPECT_EQ(cell(dialog.table(Tab::Stock), 0, 6), QStringLiteral("Bajo"));

    const auto written = dialog.export_report(Tab::Stock, ReportCenterDialog::Format::Csv,
                                              exports_.filePath(QStringLiteral("informe.txt")));
    ASSERT_TRUE(written.has_value());
    // The .txt suffix is replaced by the one of the format, not extended to .txt.csv.
    EXPECT_EQ(*written, exports_.filePath(QStringLiteral("informe.csv")));
    QFile file(*written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Code;Item;Category;Stock;Unit;Minimum stock;Status;Location")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(";Low;"))) << text.toStdString();
    // The status filter reaches the file too: "Codo", with 9 in stock, is not low.
    EXPECT_FALSE(text.contains(QStringLiteral("Codo")));
}

TEST_F(ReportCenterTest, ARefusedPeriodIsShownAndKeepsTheRows) {
    data.with_stock(data.article(QStringLiteral("C-1"), QStringLiteral("Codo")), 9);
    ReportCenterDialog dialog(services(), paths_);
    using Tab = ReportCenterDialog::Tab;
    ASSERT_EQ(dialog.table(Tab::Movements)->model()->rowCount(), 1);
    // Tomorrow lies after the end date, which the test leaves as the dialog set it.
    dialog.movement_from()->setDate(QDate::currentDate().addDays(1));
    testing::SeenMessage seen;
    testing::close_next_message_box(&seen);
    EXPECT_FALSE(dialog.refresh(Tab::Movements));
    EXPECT_EQ(seen.text, QStringLiteral("La fecha inicial no puede ser posterior a la fecha final."));
    EXPECT_EQ(seen.title, QStringLiteral("Centro de informes"));
    // The refused refresh leaves the earlier row in place instead of emptying the table.
    EXPECT_EQ(dialog.table(Tab::Movements)->model()->rowCount(), 1);

    // The start date is still tomorrow, yet the refresh now succeeds, because the whole history
    // ignores the period.
    dialog.movement_all_history()->setChecked(true);
    EXPECT_FALSE(dialog.movement_from()->isEnabled());
    EXPECT_TRUE(dialog.refresh(Tab::Movements));
}

TEST_F(ReportCenterTest, CommercialFiguresUseTheChosenCurrency) {
    const Material article = data.article(QStringLiteral("C-1"), QStringLiteral("Codo"));
    {
        // The block ends the life of this settings object before the services and the dialog are
        // built, so the currency is written by the time the figures are formatted.
        auto settings = open_settings();
        write_setting(*settings, Setting::GeneralCurrency, QStringLiteral("USD"));
    }
    AuthorizedServices authorized = services(ALL_PERMISSIONS, true);
    // One purchase line, 5 × 2.50 at 0 % VAT, gives the net 12.50 expected in both the summary and
    // the table. With no sale, return or loss recorded, the other figures stay at zero.
    authorized.commercial->record_trade_document({.document_type = QStringLiteral("compra"),
                                                  .lines = {{.material_id = article.id,
                                                             .quantity = 5,
                                                             .unit_net = QStringLiteral("2.50"),
                                                             .vat_percent = QStringLiteral("0")}},
                                                  .reference = QStringLiteral("ALB-1")});
    ReportCenterDialog dialog(authorized, paths_);
    using Tab = ReportCenterDialog::Tab;
    // The dollar sign comes from the setting and the decimal comma from the Spanish format: the
    // currency does not change how numbers are written.
    EXPECT_EQ(
        dialog.summary(Tab::Commercial),
        QStringLiteral("Compras netas: 12,50 $ · Ventas netas: 0,00 $ · Devoluciones: 0,00 $ · Coste ventas: "
                       "0,00 $ · Resultado: 0,00 $ · Pérdidas: 0,00 $"));
    QTableView* documents = dialog.table(Tab::Commercial);
    ASSERT_EQ(documents->model()->rowCount(), 1);
    EXPECT_EQ(cell(documents, 0, 1), QStringLiteral("Compra"));
    EXPECT_EQ(cell(documents, 0, 2), QStringLiteral("ALB-1"));
    EXPECT_EQ(cell(documents, 0, 5), QStringLiteral("12,50 $"));
    EXPECT_EQ(cell(documents, 0, 7), QString());
}

TEST_F(ReportCenterTest, WithoutTheExportRightTheExportIsRefusedAndNothingIsWritten) {
    // This single right is enough to open the dialog; exporting needs another one, which the
    // tooltips name.
    ReportCenterDialog dialog(services({PERM_INVENTORY_VIEW}), paths_);
    for (const auto format : {ReportCenterDialog::Format::Csv, ReportCenterDialog::Format::Pdf}) {
        QPushButton* button = dialog.export_button(ReportCenterDialog::Tab::Movements, format);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->toolTip().contains(QStringLiteral("maintenance.export")))
            << button->toolTip().toStdString();
    }
    testing::SeenMessage seen;
    testing::close_next_message_box(&seen);
    // Skips the disabled button, so the refusal has to come from the export itself. It must show
    // the message, return no path and leave no file behind.
    EXPECT_FALSE(dialog
                     .export_report(ReportCenterDialog::Tab::Stock, ReportCenterDialog::Format::Pdf,
                                    exports_.filePath(QStringLiteral("informe.pdf")))
                     .has_value());
    EXPECT_TRUE(seen.text.contains(QStringLiteral("No tienes permisos para realizar esta acción.")));
    EXPECT_FALSE(QFile::exists(exports_.filePath(QStringLiteral("informe.pdf"))));
}

}  // namespace
}  // namespace almacenario
