/*
 * Checks the permission proxies that authorize_services puts around the application services. A
 * hand-written list pairs the wrapped operations with the permission they need; the tests run it
 * against the built-in roles, against the production table and against strict mocks that report a
 * call which should have been stopped. Further tests cover the passing on of arguments, results
 * and errors, the ownership of the wrapped services, and the refusal of a session whose password
 * must be changed. The last test repeats a refusal over real services and a database, to see that
 * nothing is written.
 */
#include "app/build_services.h"
#include "application/authorization/authorized_services.h"

#include "application/application_services.h"
#include "application/assets/material_asset_api.h"
#include "application/auth/auth_api.h"
#include "application/auth/auth_records.h"
#include "application/auth/auth_service.h"
#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/catalog/catalog_service.h"
#include "application/importing/material_import_api.h"
#include "application/inventory/inventory_api.h"
#include "application/inventory/inventory_service.h"
#include "application/maintenance/maintenance_api.h"
#include "application/operations/inventory_operations_api.h"
#include "application/reports/report_api.h"
#include "domain/errors.h"
#include "infrastructure/sqlite/sqlite_auth_gateway.h"
#include "support/temp_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace almacenario {
namespace {

using ::testing::Return;
using ::testing::StrictMock;
using ::testing::Throw;

// The text of a refusal for lack of permission, whichever operation was called. A session that
// must change its password gets a different message.
const QString DENIED = QStringLiteral("No tienes permisos para realizar esta acción.");

// The mocks have no behaviour of their own. When a call is expected without an action, gmock
// returns a default value: an empty vector, false, or a default-built record. The override keyword
// ties the signatures to the interface, so a changed method stops the compilation here.
class MockCatalogApi : public CatalogApi {
public:
    MOCK_METHOD(std::vector<Category>, list_categories, (bool), (override));
    MOCK_METHOD(Category, create_category, (const CategoryFields&), (override));
    MOCK_METHOD(Category, update_category, (const Category&), (override));
    MOCK_METHOD(void, delete_category, (Id), (override));
    MOCK_METHOD(std::vector<Unit>, list_units, (bool), (override));
    MOCK_METHOD(Unit, create_unit, (const UnitFields&), (override));
    MOCK_METHOD(Unit, update_unit, (const Unit&), (override));
    MOCK_METHOD(void, delete_unit, (Id), (override));
    MOCK_METHOD(std::vector<Location>, list_locations, (bool), (override));
    MOCK_METHOD(Location, get_location, (Id), (override));
    MOCK_METHOD(Location, create_location, (const LocationFields&), (override));
    MOCK_METHOD(Location, update_location, (const Location&), (override));
    MOCK_METHOD(Location, move_location, (Id, std::optional<Id>, int), (override));
    MOCK_METHOD(Location, duplicate_location_subtree, (Id), (override));
    MOCK_METHOD(bool, delete_location, (Id), (override));
};

// Default arguments of the interface are not repeated here. The tests call through pointers to the
// interface type, where those defaults apply.
class MockInventoryApi : public InventoryApi {
public:
    MOCK_METHOD(std::vector<Material>, list_materials, (const MaterialQuery&), (override));
    MOCK_METHOD(std::vector<MaterialRow>, list_material_rows, (const MaterialQuery&), (override));
    MOCK_METHOD(std::vector<MaterialChoice>, list_material_choices, (), (override));
    MOCK_METHOD(Material, get_material, (Id), (override));
    MOCK_METHOD(QString, suggest_next_sku, (), (override));
    MOCK_METHOD(Material, create_material, (const MaterialFields&), (override));
    MOCK_METHOD(Material, update_material, (const Material&), (override));
    MOCK_METHOD(std::vector<Id>, save_materials, (const std::vector<MaterialSave>&), (override));
    MOCK_METHOD(void, delete_material, (Id), (override));
    MOCK_METHOD(Movement, register_entry, (Id, double, const MovementDetails&), (override));
    MOCK_METHOD(Movement, register_exit, (Id, double, const MovementDetails&), (override));
    MOCK_METHOD(std::optional<Movement>, set_stock, (Id, double, const MovementDetails&), (override));
    // The vector type has a comma in it, which the macro would read as the start of another
    // parameter; the extra parentheses keep the type in one piece.
    MOCK_METHOD(std::size_t, set_stocks,
                ((const std::vector<std::pair<Id, double>>&), const MovementDetails&), (override));
    MOCK_METHOD(std::vector<Movement>, list_movements, (const MovementQuery&), (override));
    MOCK_METHOD(DashboardSummary, get_dashboard_summary, (), (override));
};

class MockMaintenanceApi : public MaintenanceApi {
public:
    MOCK_METHOD(QString, create_backup, (const std::optional<QString>&, const ProgressCallback&), (override));
    MOCK_METHOD(void, verify_backup, (const QString&, const ProgressCallback&), (override));
    MOCK_METHOD(QString, restore_backup, (const QString&, const ProgressCallback&), (override));
    MOCK_METHOD(QString, export_xlsx, (const std::optional<QString>&, const ProgressCallback&), (override));
    MOCK_METHOD(QString, export_materials_csv, (const std::optional<QString>&, const ProgressCallback&),
                (override));
    MOCK_METHOD(QString, export_purchase_list,
                (const std::optional<QString>&, const std::vector<ReplenishmentRow>&), (override));
};

class MockMaterialAssetApi : public MaterialAssetApi {
public:
    MOCK_METHOD(Photo, prepare_photo, (const QString&), (override));
    MOCK_METHOD(Material, set_photo, (Id, const QString&), (override));
    MOCK_METHOD(Material, set_photo_data, (Id, const QByteArray&, const QString&), (override));
    MOCK_METHOD(Material, clear_photo, (Id), (override));
    MOCK_METHOD(std::optional<Photo>, photo_data, (Id), (override));
    MOCK_METHOD(QByteArray, qr_svg, (Id), (override));
    MOCK_METHOD(QByteArray, barcode_svg, (Id), (override));
};

class MockMaterialImportApi : public MaterialImportApi {
public:
    MOCK_METHOD(MaterialImportPreview, preview, (const QString&, const ProgressCallback&), (override));
    MOCK_METHOD(MaterialImportResult, execute, (const MaterialImportPreview&, const ProgressCallback&),
                (override));
    MOCK_METHOD(QString, create_template, (const QString&), (override));
};

class MockReportApi : public ReportApi {
public:
    MOCK_METHOD(InventoryReport, inventory_report, (const InventoryReportQuery&), (override));
    MOCK_METHOD(MovementReport, movement_report, (const MovementReportQuery&), (override));
    MOCK_METHOD(CommercialReport, commercial_report, (const CommercialReportQuery&), (override));
    MOCK_METHOD(QString, export_csv, (const QString&, const QStringList&, const std::vector<ReportRow>&),
                (override));
    // Six parameters, and the macro fixes that number: MOCK_METHOD derives the arity from this
    // list, so it has to follow the interface exactly.
    MOCK_METHOD(QString, export_pdf,
                (const QString&, const QString&, const QString&, const QStringList&,
                 const std::vector<ReportRow>&, const QStringList&),
                (override));
};

class MockOperationsApi : public InventoryOperationsApi {
public:
    MOCK_METHOD(StockCountSession, start_count, (std::optional<Id>, const QString&), (override));
    MOCK_METHOD(std::vector<StockCountSession>, list_count_sessions, (int), (override));
    MOCK_METHOD(StockCountSession, get_count_session, (Id), (override));
    MOCK_METHOD(std::vector<StockCountLine>, list_count_lines, (Id), (override));
    MOCK_METHOD(StockCountLine, set_counted_quantity, (Id, double), (override));
    MOCK_METHOD(int, fill_pending_with_expected, (Id), (override));
    MOCK_METHOD(StockCountLine, ensure_count_line_from_scan, (Id, const QString&), (override));
    MOCK_METHOD(StockCountSession, finalize_count, (Id), (override));
    MOCK_METHOD(StockCountSession, cancel_count, (Id), (override));
    MOCK_METHOD(ScanMatch, resolve_scan, (const QString&), (override));
    // The short and the custom form have different names and are not overloads. This matters to
    // the case macros below, which name a method without its arguments.
    MOCK_METHOD(QString, export_material_labels, (const std::vector<Id>&, const QString&, int), (override));
    MOCK_METHOD(QString, export_material_labels_custom,
                (const std::vector<Id>&, const QString&, int, const QString&, const QString&, bool,
                 const ProgressCallback&),
                (override));
    MOCK_METHOD(QString, export_location_labels,
                (const std::vector<Id>&, const QString&, int, const ProgressCallback&), (override));
};

// A full set of mocks for one test or one round of a loop. StrictMock turns a call without an
// expectation into a failure, where a plain mock would only warn. Ownership is shared with the
// proxies, so a mock is destroyed, and its expectations checked, when both this record and the
// proxies have let go.
struct Mocks {
    std::shared_ptr<StrictMock<MockCatalogApi>> catalog = std::make_shared<StrictMock<MockCatalogApi>>();
    std::shared_ptr<StrictMock<MockInventoryApi>> inventory =
        std::make_shared<StrictMock<MockInventoryApi>>();
    std::shared_ptr<StrictMock<MockMaintenanceApi>> maintenance =
        std::make_shared<StrictMock<MockMaintenanceApi>>();
    std::shared_ptr<StrictMock<MockMaterialAssetApi>> assets =
        std::make_shared<StrictMock<MockMaterialAssetApi>>();
    std::shared_ptr<StrictMock<MockMaterialImportApi>> importing =
        std::make_shared<StrictMock<MockMaterialImportApi>>();
    std::shared_ptr<StrictMock<MockReportApi>> reports = std::make_shared<StrictMock<MockReportApi>>();
    std::shared_ptr<StrictMock<MockOperationsApi>> operations =
        std::make_shared<StrictMock<MockOperationsApi>>();

    // Puts the mocks behind the proxies exactly as real services would be. Services without a
    // mock, such as commercial and auth, stay empty in the record. Throws if the session still has
    // to change its password, so no proxies are returned in that case.
    AuthorizedServices authorize(const AuthSession& session) const {
        ApplicationServices services;
        services.catalog = catalog;
        services.inventory = inventory;
        services.maintenance = maintenance;
        services.importing = importing;
        services.assets = assets;
        services.reports = reports;
        services.operations = operations;
        return authorize_services(services, session);
    }
};

// Gives the session the permissions of a built-in role without touching a database. The
// permissions decide what is allowed; the role name is there for completeness.
AuthSession session_of(const RoleDefinition& role) {
    AuthSession session;
    session.user_id = 7;
    session.username = QStringLiteral("usuario");
    session.roles = QStringList{role.name};
    session.permissions = role.permissions;
    return session;
}

// One wrapped operation: the permission it must need (written out here independently of the
// production table), how to expect the forwarded call on the mocks, and how to call it.
struct OperationCase {
    // Views are enough here, because the macros fill them from service constants and string
    // literals, which outlive the cases.
    std::string_view service;
    std::string_view operation;
    // Empty for an operation that needs no permission and is open to all the built-in roles.
    std::optional<QString> permission;
    // Sets the number of calls that may reach the mock: one if the role is allowed, zero if not.
    // It has to run before call, since gmock wants expectations in place before the method is
    // used.
    std::function<void(Mocks&, int times)> expect;
    // Goes through the proxy and not to the mock directly, which is the point of the test.
    std::function<void(AuthorizedServices&)> call;
};

// The name given as op serves as text for the table lookup, as the mocked method and as the method
// called on the proxy, so the three cannot differ. EXPECT_CALL without an argument list accepts
// any arguments, but this form works only for methods that are not overloaded. The call's
// arguments come last as a variable part, because the preprocessor splits braced lists at their
// commas and __VA_ARGS__ puts them together again.
#define CATALOG_CASE(op, permission, ...)                                          \
    OperationCase {                                                                \
        SERVICE_CATALOG, #op, permission,                                          \
            [](Mocks& m, int times) { EXPECT_CALL(*m.catalog, op).Times(times); }, \
            [](AuthorizedServices& s) { s.catalog->op(__VA_ARGS__); }              \
    }
// A method without parameters, such as suggest_next_sku, is listed with no arguments after the
// permission; the variable part is then empty.
#define INVENTORY_CASE(op, permission, ...)                                          \
    OperationCase {                                                                  \
        SERVICE_INVENTORY, #op, permission,                                          \
            [](Mocks& m, int times) { EXPECT_CALL(*m.inventory, op).Times(times); }, \
            [](AuthorizedServices& s) { s.inventory->op(__VA_ARGS__); }              \
    }

// An empty pair of braces in these cases stands for an absent progress callback or an empty list,
// depending on the parameter it lands on.
#define MAINTENANCE_CASE(op, permission, ...)                                          \
    OperationCase {                                                                    \
        SERVICE_MAINTENANCE, #op, permission,                                          \
            [](Mocks& m, int times) { EXPECT_CALL(*m.maintenance, op).Times(times); }, \
            [](AuthorizedServices& s) { s.maintenance->op(__VA_ARGS__); }              \
    }

// The lambdas capture nothing: they receive the mocks and the proxies as parameters, so one case
// can be used again with a fresh set.
#define ASSETS_CASE(op, permission, ...)                                          \
    OperationCase {                                                               \
        SERVICE_ASSETS, #op, permission,                                          \
            [](Mocks& m, int times) { EXPECT_CALL(*m.assets, op).Times(times); }, \
            [](AuthorizedServices& s) { s.assets->op(__VA_ARGS__); }              \
    }
#define IMPORTING_CASE(op, permission, ...)                                          \
    OperationCase {                                                                  \
        SERVICE_IMPORTING, #op, permission,                                          \
            [](Mocks& m, int times) { EXPECT_CALL(*m.importing, op).Times(times); }, \
            [](AuthorizedServices& s) { s.importing->op(__VA_ARGS__); }              \
    }

// Same pattern for the reports. Running reports is open to all, while writing them to a file needs
// the export permission.
#define REPORTS_CASE(op, permission, ...)                                          \
    OperationCase {                                                                \
        SERVICE_REPORTS, #op, permission,                                          \
            [](Mocks& m, int times) { EXPECT_CALL(*m.reports, op).Times(times); }, \
            [](AuthorizedServices& s) { s.reports->op(__VA_ARGS__); }              \
    }

// Trailing parameters that have a default may be left out, as the label exports do with their
// progress callback.
#define OPERATIONS_CASE(op, permission, ...)                                          \
    OperationCase {                                                                   \
        SERVICE_OPERATIONS, #op, permission,                                          \
            [](Mocks& m, int times) { EXPECT_CALL(*m.operations, op).Times(times); }, \
            [](AuthorizedServices& s) { s.operations->op(__VA_ARGS__); }              \
    }

// Has the type of the permission field, so that cases and samples can compare and copy it like a
// real permission.
const std::optional<QString> NONE = std::nullopt;

// The expected permissions, one case for each operation of the seven wrapped services with mocks.
// A new operation needs a case here as well as a row in the production table, or the comparison of
// the two fails. The arguments only have to fit the parameter types, because the mocks accept any
// value. Reading, checking a backup and previewing an import are open to all. A name alone does
// not settle the permission: create_template writes a file but goes with managing articles, not
// with exporting.
std::vector<OperationCase> operation_cases() {
    return {
        CATALOG_CASE(list_categories, NONE, true),
        CATALOG_CASE(list_units, NONE, false),
        CATALOG_CASE(list_locations, NONE, true),
        CATALOG_CASE(get_location, NONE, 1),
        CATALOG_CASE(create_category, PERM_CATALOG_MANAGE, {.name = QStringLiteral("Tornillería")}),
        CATALOG_CASE(update_category, PERM_CATALOG_MANAGE, Category{}),
        CATALOG_CASE(delete_category, PERM_CATALOG_MANAGE, 1),
        CATALOG_CASE(create_unit, PERM_CATALOG_MANAGE, {.name = QStringLiteral("Caja")}),
        CATALOG_CASE(update_unit, PERM_CATALOG_MANAGE, Unit{}),
        CATALOG_CASE(delete_unit, PERM_CATALOG_MANAGE, 1),
        CATALOG_CASE(create_location, PERM_CATALOG_MANAGE, {.name = QStringLiteral("Balda 1")}),
        CATALOG_CASE(update_location, PERM_CATALOG_MANAGE, Location{}),
        CATALOG_CASE(move_location, PERM_CATALOG_MANAGE, 1, std::nullopt, 0),
        CATALOG_CASE(duplicate_location_subtree, PERM_CATALOG_MANAGE, 1),
        CATALOG_CASE(delete_location, PERM_CATALOG_MANAGE, 1),

        INVENTORY_CASE(list_materials, NONE, {}),
        INVENTORY_CASE(list_material_rows, NONE, {}),
        INVENTORY_CASE(list_material_choices, NONE),
        INVENTORY_CASE(get_material, NONE, 1),
        INVENTORY_CASE(suggest_next_sku, NONE),
        INVENTORY_CASE(list_movements, NONE, {}),
        INVENTORY_CASE(get_dashboard_summary, NONE),
        INVENTORY_CASE(create_material, PERM_ARTICLES_MANAGE, {.sku = QStringLiteral("MAT-000001")}),
        INVENTORY_CASE(update_material, PERM_ARTICLES_MANAGE, Material{}),
        INVENTORY_CASE(save_materials, PERM_ARTICLES_MANAGE, std::vector<MaterialSave>{}),
        INVENTORY_CASE(delete_material, PERM_ARTICLES_MANAGE, 1),
        INVENTORY_CASE(register_entry, PERM_STOCK_MANAGE, 1, 2.0, {}),
        INVENTORY_CASE(register_exit, PERM_STOCK_MANAGE, 1, 2.0, {}),
        INVENTORY_CASE(set_stock, PERM_STOCK_MANAGE, 1, 2.0, {}),
        INVENTORY_CASE(set_stocks, PERM_STOCK_MANAGE, {{1, 2.0}}, {}),

        MAINTENANCE_CASE(verify_backup, NONE, QStringLiteral("copia.db"), {}),
        MAINTENANCE_CASE(create_backup, PERM_BACKUP, std::nullopt, {}),
        MAINTENANCE_CASE(restore_backup, PERM_BACKUP, QStringLiteral("copia.db"), {}),
        MAINTENANCE_CASE(export_xlsx, PERM_EXPORT, std::nullopt, {}),
        MAINTENANCE_CASE(export_materials_csv, PERM_EXPORT, QStringLiteral("a.csv"), {}),
        MAINTENANCE_CASE(export_purchase_list, PERM_EXPORT, QStringLiteral("r.csv"), {}),

        ASSETS_CASE(prepare_photo, NONE, QStringLiteral("foto.jpg")),
        ASSETS_CASE(photo_data, NONE, 1),
        ASSETS_CASE(set_photo, PERM_ARTICLES_MANAGE, 1, QStringLiteral("foto.jpg")),
        ASSETS_CASE(set_photo_data, PERM_ARTICLES_MANAGE, 1, QByteArray("x"), PNG_MIME_TYPE),
        ASSETS_CASE(clear_photo, PERM_ARTICLES_MANAGE, 1),
        ASSETS_CASE(qr_svg, NONE, 1),
        ASSETS_CASE(barcode_svg, NONE, 1),

        IMPORTING_CASE(preview, NONE, QStringLiteral("a.csv"), {}),
        IMPORTING_CASE(execute, PERM_ARTICLES_MANAGE, MaterialImportPreview{}, {}),
        IMPORTING_CASE(create_template, PERM_ARTICLES_MANAGE, QStringLiteral("p.xlsx")),
        REPORTS_CASE(inventory_report, NONE, {}),
        REPORTS_CASE(movement_report, NONE, {}),
        REPORTS_CASE(commercial_report, NONE, {}),
        REPORTS_CASE(export_csv, PERM_EXPORT, QStringLiteral("informe.csv"), {}, {}),
        REPORTS_CASE(export_pdf, PERM_EXPORT, QStringLiteral("informe.pdf"), {}, {}, {}, {}, {}),
        OPERATIONS_CASE(list_count_sessions, NONE, 100),
        OPERATIONS_CASE(get_count_session, NONE, 1),
        OPERATIONS_CASE(list_count_lines, NONE, 1),
        OPERATIONS_CASE(resolve_scan, NONE, QStringLiteral("MAT-000001")),
        OPERATIONS_CASE(start_count, PERM_STOCK_MANAGE, std::nullopt, QString()),
        OPERATIONS_CASE(set_counted_quantity, PERM_STOCK_MANAGE, 1, 2.0),
        OPERATIONS_CASE(fill_pending_with_expected, PERM_STOCK_MANAGE, 1),
        OPERATIONS_CASE(ensure_count_line_from_scan, PERM_STOCK_MANAGE, 1, QStringLiteral("MAT-000001")),
        OPERATIONS_CASE(finalize_count, PERM_STOCK_MANAGE, 1),
        OPERATIONS_CASE(cancel_count, PERM_STOCK_MANAGE, 1),
        OPERATIONS_CASE(export_material_labels, PERM_EXPORT, {1}, QStringLiteral("a.pdf"), 1),
        OPERATIONS_CASE(export_material_labels_custom, PERM_EXPORT, {1}, QStringLiteral("a.pdf"), 1,
                        QStringLiteral("small"), QStringLiteral("qr"), true),
        OPERATIONS_CASE(export_location_labels, PERM_EXPORT, {1}, QStringLiteral("u.pdf"), 1),
    };
}

TEST(Authorization, EveryWrappedOperationForEveryBuiltInRole) {
    // Without this check an empty list of roles would let the loops pass without testing anything.
    ASSERT_EQ(role_definitions().size(), 4u);
    for (const RoleDefinition& role : role_definitions()) {
        for (const OperationCase& c : operation_cases()) {
            // Adds the role and the operation to any failure inside this round, since the lines
            // themselves are the same for all combinations.
            SCOPED_TRACE(role.name.toStdString() + " " + std::string(c.operation));
            // For example, Operador holds stock.manage, so register_exit is allowed; delete_unit
            // needs catalog.manage, so it is not.
            const bool allowed = !c.permission || role.permissions.count(*c.permission) != 0;
            // New for each combination. At the end of the round the proxies and then the mocks are
            // destroyed, and at that moment gmock checks that the allowed call really arrived
            // once.
            Mocks mocks;
            AuthorizedServices services = mocks.authorize(session_of(role));
            c.expect(mocks, allowed ? 1 : 0);  // a refused call never reaches the service
            // What the user interface is told agrees with what the proxy does.
            const std::optional<QString> missing =
                missing_permission(*services.session, c.service, c.operation);
            // Empty for an allowed operation. For a refused one it must name the very permission
            // that is lacking, not merely report a refusal.
            EXPECT_EQ(missing, allowed ? std::nullopt : c.permission);
            if (allowed) {
                // The mock returns a default value, so an exception here could come only from the
                // proxy's own check.
                EXPECT_NO_THROW(c.call(services));
            } else {
                // The strict expectation of zero calls and this exception belong together: the
                // refusal must come instead of the forwarded call, not after it.
                EXPECT_EQ(testing::error_message<PermissionDeniedError>([&] { c.call(services); }), DENIED);
            }
        }
    }
}

TEST(Authorization, WhatEachBuiltInRoleMayChange) {
    // Role names against the operations that change data, written out by hand.
    const std::set<std::string_view> stock = {"register_entry",
                                              "register_exit",
                                              "set_stock",
                                              "set_stocks",
                                              "start_count",
                                              "set_counted_quantity",
                                              "fill_pending_with_expected",
                                              "ensure_count_line_from_scan",
                                              "finalize_count",
                                              "cancel_count"};
    for (const RoleDefinition& role : role_definitions()) {
        for (const OperationCase& c : operation_cases()) {
            // Operations without a permission are open to all roles, so there is nothing to tell
            // the roles apart by.
            if (!c.permission) {
                continue;
            }
            // Stays false for Consulta, which may change nothing, and for a role name that is not
            // mentioned below.
            bool expected = false;
            if (role.name == QStringLiteral("Administrador") || role.name == QStringLiteral("Gestor")) {
                expected = true;
            } else if (role.name == QStringLiteral("Operador")) {
                // Operador may do stock work only. It may run a count from start to finish but
                // not, for example, export labels.
                expected = stock.count(c.operation) != 0;
            }
            // Joins two tables: the permission of the operation and the permission set of the
            // role. A wrong entry in either one shows up as a role that may do too much or too
            // little.
            EXPECT_EQ(role.permissions.count(*c.permission) != 0, expected)
                << role.name.toStdString() << " " << c.operation;
        }
    }
}

TEST(Authorization, TheProductionTableMatchesEveryWrappedOperation) {
    // The services whose every operation has a case above.
    const auto compared = [](std::string_view service, std::string_view) {
        // Commercial and transfer operations have no cases in this list, so their rows must be
        // kept out of the comparison of sets. They are covered by the samples and by the row count
        // below.
        return service == SERVICE_CATALOG || service == SERVICE_INVENTORY || service == SERVICE_MAINTENANCE ||
               service == SERVICE_IMPORTING || service == SERVICE_REPORTS || service == SERVICE_OPERATIONS ||
               service == SERVICE_ASSETS;
    };
    // The views stay valid after the temporary list of cases is gone, because they point to
    // literals and not into the list.
    std::set<std::pair<std::string_view, std::string_view>> tested;
    for (const OperationCase& c : operation_cases()) {
        if (compared(c.service, c.operation)) {
            tested.insert({c.service, c.operation});
        }
        // Looks up the single entry, so a wrong permission is found here; the comparison of sets
        // further down sees only names.
        EXPECT_EQ(required_permission(c.service, c.operation), c.permission) << c.operation;
    }
    std::set<std::pair<std::string_view, std::string_view>> listed;
    for (const OperationPermission& row : permission_table()) {
        if (compared(row.service, row.operation)) {
            listed.insert({row.service, row.operation});
        }
        // A row with a permission must use a known one. Viewing is left out because read
        // operations are listed without a permission, and managing users because the account
        // service checks that itself and is not wrapped.
        if (row.permission) {
            EXPECT_EQ(ALL_PERMISSIONS.count(*row.permission), 1u) << row.operation;
            EXPECT_NE(*row.permission, PERM_INVENTORY_VIEW) << row.operation;
            EXPECT_NE(*row.permission, PERM_USERS_MANAGE) << row.operation;
        }
    }
    // Equality works in both directions: it finds a row without a case as well as a case without a
    // row.
    EXPECT_EQ(tested, listed);

    // Rows of services that are wrapped elsewhere, where a verb alone would suggest otherwise.
    const struct {
        std::string_view service;
        std::string_view operation;
        std::optional<QString> permission;
    } samples[] = {
        {SERVICE_MAINTENANCE, "verify_backup", NONE},
        {SERVICE_MAINTENANCE, "create_backup", PERM_BACKUP},
        {SERVICE_MAINTENANCE, "restore_backup", PERM_BACKUP},
        {SERVICE_MAINTENANCE, "export_materials_csv", PERM_EXPORT},
        {SERVICE_ASSETS, "set_photo_data", PERM_ARTICLES_MANAGE},
        {SERVICE_ASSETS, "qr_svg", NONE},
        {SERVICE_IMPORTING, "preview", NONE},
        {SERVICE_IMPORTING, "execute", PERM_ARTICLES_MANAGE},
        {SERVICE_COMMERCIAL, "economic_summary", NONE},
        {SERVICE_COMMERCIAL, "reverse_trade_document", PERM_COMMERCIAL_MANAGE},
        {SERVICE_OPERATIONS, "resolve_scan", NONE},
        {SERVICE_OPERATIONS, "set_counted_quantity", PERM_STOCK_MANAGE},
        {SERVICE_OPERATIONS, "cancel_count", PERM_STOCK_MANAGE},
        {SERVICE_OPERATIONS, "export_material_labels", PERM_EXPORT},
        {SERVICE_REPORTS, "movement_report", NONE},
        {SERVICE_REPORTS, "export_pdf", PERM_EXPORT},
        {SERVICE_TRANSFER, "export_package", PERM_BACKUP},
        {SERVICE_TRANSFER, "import_package", PERM_BACKUP},
    };
    // Several samples repeat cases from above; the commercial and transfer ones are looked up only
    // here.
    for (const auto& s : samples) {
        EXPECT_EQ(required_permission(s.service, s.operation), s.permission) << s.operation;
    }
    // Catalogue and inventory have 15 cases each, which gives the 30. The cases for maintenance,
    // assets, importing, operations and reports number 6, 7, 3, 13 and 5. The remaining 28 and 2
    // belong to services without cases, which makes 94 rows. A row listed twice would vanish in
    // the sets above but not in this count.
    EXPECT_EQ(permission_table().size(), 30u + 6u + 7u + 3u + 28u + 13u + 5u + 2u);
}

TEST(Authorization, AnOperationMissingFromTheTableFailsClosed) {
    // Holds all permissions, so that a refusal below cannot be due to a missing one.
    AuthSession everything;
    everything.permissions = ALL_PERMISSIONS;
    const PermissionGuard guard(everything, SERVICE_CATALOG);
    // A name that is not in the table is a mistake in the program, hence logic_error and not
    // PermissionDeniedError. Letting the call through would open a new operation to all roles
    // until someone noticed.
    EXPECT_THROW(guard.check("rename_everything"), std::logic_error);
    // The lookup needs both parts: list_categories exists, but not under this service name.
    EXPECT_THROW(required_permission("nonexistent", "list_categories"), std::logic_error);
    // Shows that the guard itself works and that the first exception came from the unknown name.
    EXPECT_NO_THROW(guard.check("delete_location"));
}

TEST(Authorization, AllowedCallsForwardArgumentsResultsAndErrorsUnchanged) {
    Mocks mocks;
    // Index 2 is Operador, which may move stock. The role definitions come in the order
    // Administrador, Gestor, Operador, Consulta.
    AuthSession operador = session_of(role_definitions()[2]);
    AuthorizedServices services = mocks.authorize(operador);

    Movement movement;
    movement.id = 41;
    movement.delta = -2.5;
    const MovementDetails details{.reference = QStringLiteral("OT-9"), .location_id = 3};
    // The matchers check that the proxy passes on the id, the quantity and the reference text.
    // With other values the strict mock would report an unexpected call.
    EXPECT_CALL(*mocks.inventory,
                register_exit(5, 2.5, ::testing::Field(&MovementDetails::reference, QStringLiteral("OT-9"))))
        .WillOnce(Return(movement));
    // The values are different from those of a default record, so they can only have come from the
    // mock through the proxy.
    const Movement result = services.inventory->register_exit(5, 2.5, details);
    EXPECT_EQ(result.id, 41);
    EXPECT_EQ(result.delta, -2.5);

    // An error of the service must pass through the proxy with its type and message intact. It
    // must not be turned into a refusal, because callers tell the two apart by type.
    EXPECT_CALL(*mocks.inventory, set_stock(5, 1.0, ::testing::_))
        .WillOnce(Throw(
            InsufficientStockError(QStringLiteral("La ubicación seleccionada no tiene stock suficiente."))));
    EXPECT_EQ(
        testing::error_message<InsufficientStockError>([&] { services.inventory->set_stock(5, 1.0, {}); }),
        QStringLiteral("La ubicación seleccionada no tiene stock suficiente."));

    Location moved;
    moved.id = 8;
    // The same for an operation that needs no permission and belongs to another service.
    EXPECT_CALL(*mocks.catalog, get_location(8)).WillOnce(Return(moved));
    EXPECT_EQ(services.catalog->get_location(8).id, 8);
}

TEST(Authorization, AuthorizeServicesWrapsWithoutExposingTheServices) {
    testing::TempDatabase temp;
    Mocks mocks;
    ApplicationServices record;
    record.catalog = mocks.catalog;
    record.inventory = mocks.inventory;
    record.operations = mocks.operations;
    // Needs no defaults and no login, because the test only compares the pointer.
    record.auth = std::make_shared<AuthService>(std::make_shared<SQLiteAuthGateway>(temp.shared()));
    AuthSession everything;
    everything.permissions = ALL_PERMISSIONS;
    AuthorizedServices services = authorize_services(record, everything);
    // Emptying the record after wrapping shows that the proxies hold their own references and do
    // not look back into it.
    record.catalog.reset();
    record.inventory.reset();

    // An ASSERT, because the pointers are used further down.
    ASSERT_TRUE(services.catalog);
    ASSERT_TRUE(services.inventory);
    EXPECT_NE(services.catalog.get(), mocks.catalog.get());
    // A caller must not be able to cast its way from the proxy to the service behind it and so get
    // round the check.
    EXPECT_FALSE(std::dynamic_pointer_cast<MockCatalogApi>(services.catalog));
    EXPECT_FALSE(std::dynamic_pointer_cast<MockInventoryApi>(services.inventory));
    ASSERT_TRUE(services.operations);
    EXPECT_FALSE(std::dynamic_pointer_cast<MockOperationsApi>(services.operations));
    // A service that is absent from the record stays absent. A proxy around nothing would look
    // usable and fail only when it is called.
    EXPECT_FALSE(services.maintenance);
    EXPECT_FALSE(services.assets);
    EXPECT_FALSE(services.importing);
    EXPECT_FALSE(services.commercial);
    EXPECT_FALSE(services.reports);
    // The account service checks the acting session itself and is handed on as it is.
    EXPECT_EQ(services.auth, record.auth);

    // The proxies keep the services alive on their own.
    const std::weak_ptr<MockCatalogApi> watched = mocks.catalog;
    // The record's reference was dropped earlier and this is the last one outside the proxy, so
    // the mock now lives through the proxy alone.
    mocks.catalog.reset();
    EXPECT_FALSE(watched.expired());
    // Once the proxy is gone the mock must be gone too, which shows that no other reference was
    // kept.
    services.catalog.reset();
    EXPECT_TRUE(watched.expired());

    ApplicationServices empty;
    // An entirely empty record is accepted and gives empty results, not an exception.
    const AuthorizedServices none = authorize_services(empty, everything);
    EXPECT_FALSE(none.catalog);
    EXPECT_FALSE(none.inventory);
}

TEST(Authorization, ASessionThatMustChangeItsPasswordGetsNoServices) {
    Mocks mocks;
    // Index 0 is the administrator, so the session lacks no permission and the flag alone leads to
    // the refusal.
    AuthSession session = session_of(role_definitions()[0]);
    session.must_change_password = true;
    // Thrown while the services are being wrapped. The caller never gets a set of proxies, so
    // there is no need for a check in each operation.
    EXPECT_EQ(testing::error_message<PermissionDeniedError>([&] { mocks.authorize(session); }),
              QStringLiteral("Debes cambiar la contraseña inicial antes de continuar."));
}

// The same refusal over the real services and database: nothing is written.
TEST(Authorization, ARefusedStockExitOnTheRealServicesChangesNothing) {
    testing::TempDatabase temp;
    // These are the bare services without proxies, and the preparation below uses them directly so
    // that it needs no session.
    const WiredServices wired = wire_services(temp.shared());
    ApplicationServices services;
    services.catalog = wired.catalog;
    services.inventory = wired.inventory;

    // The unit comes first because the material refers to its id.
    const Unit unit = services.catalog->create_unit({.name = QStringLiteral("Pieza")});
    const Material material = services.inventory->create_material(
        {.sku = QStringLiteral("MAT-000001"), .name = QStringLiteral("Arandela"), .unit_id = unit.id});
    // Leaves a stock of 5 and exactly one movement, the values that the refused exit must not
    // alter.
    services.inventory->register_entry(material.id, 5.0);

    // Index 3 is Consulta, the role that may only read.
    const AuthorizedServices consulta = authorize_services(services, session_of(role_definitions()[3]));
    EXPECT_EQ(testing::error_message<PermissionDeniedError>(
                  [&] { consulta.inventory->register_exit(material.id, 2.0); }),
              DENIED);
    EXPECT_EQ(testing::error_message<PermissionDeniedError>(
                  [&] { consulta.catalog->create_unit({.name = QStringLiteral("Caja")}); }),
              DENIED);
    // Read through the same restricted proxy, which also shows that reading still works after a
    // refusal.
    EXPECT_EQ(consulta.inventory->get_material(material.id).stock, 5.0);
    // Still the entry alone. Checking the stock by itself would not reveal a movement that had
    // been recorded without changing it.
    EXPECT_EQ(consulta.inventory->list_movements({}).size(), 1u);
    EXPECT_EQ(consulta.catalog->list_units().size(), services.catalog->list_units().size());

    const AuthorizedServices operador = authorize_services(services, session_of(role_definitions()[2]));
    // The same exit with a role that may move stock. It succeeds and takes the stock from 5 to 3,
    // so the earlier refusal was due to the role and not to the data.
    operador.inventory->register_exit(material.id, 2.0);
    EXPECT_EQ(operador.inventory->get_material(material.id).stock, 3.0);
}

}  // namespace
}  // namespace almacenario
