/*
 * Runs commercial operations through the wrapper built by authorize_services and checks, role by
 * role, whether the call reaches the service underneath or is refused. A single list of cases
 * drives both tests: each entry carries an operation name, a flag saying whether it changes data,
 * a function that sets the mock's expectation and a function that makes the call. The first test
 * combines that list with the built-in roles and watches behaviour. The second compares the same
 * flags with the permission table, so a mismatch shows up as data as well as behaviour.
 */
#include "application/application_services.h"
#include "application/auth/auth_records.h"
#include "application/auth/auth_service.h"
#include "application/authorization/authorized_services.h"
#include "application/authorization/permission_table.h"
#include "application/commercial/commercial_api.h"
#include "domain/errors.h"
#include "support/temp_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace almacenario {
namespace {

using ::testing::_;
using ::testing::StrictMock;

// Always used inside StrictMock, so a call nobody expected fails the test instead of passing with
// a warning. No actions are set, so gmock returns default-constructed values.
class MockCommercialApi : public CommercialApi {
public:
    MOCK_METHOD(std::vector<Supplier>, list_suppliers, (const SupplierQuery&), (override));
    MOCK_METHOD(Supplier, get_supplier, (Id), (override));
    MOCK_METHOD(Supplier, save_supplier, (std::optional<Id>, const SupplierFields&), (override));
    MOCK_METHOD(void, delete_supplier, (Id), (override));
    MOCK_METHOD(MaterialSupplier, set_material_supplier, (Id, Id, const QString&, bool), (override));
    MOCK_METHOD(void, remove_material_supplier, (Id, Id), (override));
    MOCK_METHOD(std::vector<MaterialSupplier>, list_material_suppliers, (Id, bool), (override));
    MOCK_METHOD(SupplierPrice, add_supplier_price, (Id, Id, const PriceInput&, const QString&), (override));
    MOCK_METHOD(std::vector<SupplierPrice>, list_supplier_prices, (Id, Id, int), (override));
    MOCK_METHOD(TariffPrice, save_tariff_price, (Id, const QString&, const PriceInput&), (override));
    MOCK_METHOD(std::vector<TariffPrice>, list_tariff_prices, (Id), (override));
    MOCK_METHOD(SupplierPrice, record_supplier_price,
                (Id, Id, const QString&, bool, const PriceInput&, const QString&), (override));
    MOCK_METHOD(std::vector<TariffPrice>, save_tariff_prices, (Id, const std::vector<TariffPriceRequest>&),
                (override));
    MOCK_METHOD(std::vector<CustomerType>, list_customer_types, (bool), (override));
    MOCK_METHOD(CustomerType, save_customer_type, (std::optional<Id>, const CustomerTypeFields&), (override));
    MOCK_METHOD(void, delete_customer_type, (Id), (override));
    MOCK_METHOD(QStringList, list_tags, (Id), (override));
    // The two set_tags overloads differ only in the second parameter, so an expectation on the
    // bare name would be ambiguous. Their cases have to pass typed matchers.
    MOCK_METHOD(QStringList, set_tags, (Id, const QStringList&), (override));
    MOCK_METHOD(QStringList, set_tags, (Id, const QString&), (override));
    MOCK_METHOD(std::vector<LocationBalance>, list_location_balances, (Id), (override));
    MOCK_METHOD(std::vector<LocationContent>, list_location_contents, (Id, bool), (override));
    MOCK_METHOD(StockTransfer, transfer_stock, (const TransferRequest&), (override));
    MOCK_METHOD(std::vector<StockTransfer>, list_transfers, (Id, int), (override));
    MOCK_METHOD(TradeDocument, record_trade_document, (const TradeDocumentRequest&), (override));
    MOCK_METHOD(std::vector<TradeDocument>, list_trade_documents, (const TradeDocumentQuery&), (override));
    MOCK_METHOD(std::int64_t, count_trade_documents, (const TradeDocumentQuery&), (override));
    MOCK_METHOD(std::vector<TradeLine>, get_trade_lines, (Id), (override));
    MOCK_METHOD(TradeDocument, reverse_trade_document, (Id, const std::optional<QString>&, const QString&),
                (override));
    MOCK_METHOD(EconomicSummary, economic_summary,
                (const std::optional<QString>&, const std::optional<QString>&), (override));
};

// One operation to try. expect must run before call, because gmock needs expectations in place
// before the mock is used.
struct CommercialCase {
    // Points at the string literal made by the macro, so it stays valid after the vector of cases
    // is gone.
    std::string_view operation;
    bool changes_data;  // written out here, independently of the production table
    // Passing 1 requires the call to arrive exactly once; passing 0 requires that it never
    // arrives.
    std::function<void(StrictMock<MockCommercialApi>&, int times)> expect;
    // Takes the interface rather than the mock, so shorter argument lists can use the default
    // arguments declared there.
    std::function<void(CommercialApi&)> call;
};

// Builds the name, expectation and call from one token, so they cannot drift apart. For example,
// (get_supplier, false, , 1) gives the name "get_supplier", EXPECT_CALL(m,
// get_supplier).Times(times) and s.get_supplier(1). An empty matchers argument accepts any
// arguments. The call's arguments come last as __VA_ARGS__, so commas between them survive the
// preprocessor.
#define COMMERCIAL_CASE(op, changes, matchers, ...)                                                   \
    CommercialCase {                                                                                  \
#op, changes,                                                                                 \
            [](StrictMock <MockCommercialApi> & m,                                                    \
               int times) { EXPECT_CALL(m, op matchers).Times(times); }, [](CommercialApi &           \
                                                                            s) { s.op(__VA_ARGS__); } \
    }

// Reads come first, then changes. The argument values only need to compile, since the mock ignores
// them. A new operation needs an entry here: the table test catches a missing one only if the
// operation has a permission row.
std::vector<CommercialCase> commercial_cases() {
    return {
        COMMERCIAL_CASE(list_suppliers, false, , {}),
        COMMERCIAL_CASE(get_supplier, false, , 1),
        COMMERCIAL_CASE(list_material_suppliers, false, , 1),
        COMMERCIAL_CASE(list_supplier_prices, false, , 1, 2),
        COMMERCIAL_CASE(list_tariff_prices, false, , 1),
        COMMERCIAL_CASE(list_customer_types, false, , true),
        COMMERCIAL_CASE(list_tags, false, , 1),
        COMMERCIAL_CASE(list_location_balances, false, , 1),
        COMMERCIAL_CASE(list_location_contents, false, , 1),
        COMMERCIAL_CASE(list_transfers, false, , 1),
        COMMERCIAL_CASE(list_trade_documents, false, , {}),
        COMMERCIAL_CASE(count_trade_documents, false, , {}),
        COMMERCIAL_CASE(get_trade_lines, false, , 1),
        COMMERCIAL_CASE(economic_summary, false, , ),
        COMMERCIAL_CASE(save_supplier, true, , std::nullopt, {.name = QStringLiteral("Alfa")}),
        COMMERCIAL_CASE(delete_supplier, true, , 1),
        COMMERCIAL_CASE(set_material_supplier, true, , 1, 2),
        COMMERCIAL_CASE(remove_material_supplier, true, , 1, 2),
        COMMERCIAL_CASE(add_supplier_price, true, , 1, 2, {.net = 1}),
        COMMERCIAL_CASE(save_tariff_price, true, , 1, QStringLiteral("mayorista"), {.net = 1}),
        COMMERCIAL_CASE(record_supplier_price, true, , 1, 2, QString(), true, {.net = 1}, QString()),
        COMMERCIAL_CASE(save_tariff_prices, true, , 1, {}),
        COMMERCIAL_CASE(save_customer_type, true, , std::nullopt, {.name = QStringLiteral("Taller")}),
        COMMERCIAL_CASE(delete_customer_type, true, , 1),
        COMMERCIAL_CASE(set_tags, true, (_, ::testing::An<const QStringList&>()), 1, QStringList{}),
        COMMERCIAL_CASE(set_tags, true, (_, ::testing::An<const QString&>()), 1, QStringLiteral("inox")),
        COMMERCIAL_CASE(transfer_stock, true, , {}),
        COMMERCIAL_CASE(record_trade_document, true, , {}),
        COMMERCIAL_CASE(reverse_trade_document, true, , 1),
    };
}

// Takes the permissions from the real role definition, so the behaviour test also covers what each
// role is granted, not just the wrapper.
AuthSession session_of(const RoleDefinition& role) {
    AuthSession session;
    session.user_id = 7;
    session.username = QStringLiteral("usuario");
    session.roles = QStringList{role.name};
    session.permissions = role.permissions;
    return session;
}

TEST(AuthorizedCommercial, EveryOperationForEveryBuiltInRole) {
    // Gestor and Administrador may change commercial data; Consulta and Operador only read it.
    const std::set<QString> may_change = {QStringLiteral("Administrador"), QStringLiteral("Gestor")};
    // Stops the test when a role is added or removed, so that may_change is reconsidered before
    // the loop judges the new set.
    ASSERT_EQ(role_definitions().size(), 4u);
    for (const RoleDefinition& role : role_definitions()) {
        for (const CommercialCase& c : commercial_cases()) {
            // Declared before the mock, so it is still active when the mock is destroyed and a
            // missing call is reported with its role and operation.
            SCOPED_TRACE(role.name.toStdString() + " " + std::string(c.operation));
            // For Consulta, get_supplier gives !false, so it is allowed; save_supplier gives false
            // || 0 != 0, so it is refused.
            const bool allowed = !c.changes_data || may_change.count(role.name) != 0;
            // A fresh mock per combination keeps call counts from carrying over to the next case.
            auto mock = std::make_shared<StrictMock<MockCommercialApi>>();
            ApplicationServices services;
            services.commercial = mock;
            AuthorizedServices authorized = authorize_services(services, session_of(role));
            // Set after wrapping, so a call made by authorize_services itself would be unexpected
            // and fail. Zero calls for a refused role proves the denial happens before the service
            // is touched.
            c.expect(*mock, allowed ? 1 : 0);
            if (allowed) {
                EXPECT_NO_THROW(c.call(*authorized.commercial));
            } else {
                // Checks the exact text as well as the exception type, so rewording the message
                // means changing it here too.
                EXPECT_EQ(
                    testing::error_message<PermissionDeniedError>([&] { c.call(*authorized.commercial); }),
                    QStringLiteral("No tienes permisos para realizar esta acción."));
            }
        }
    }
}

TEST(AuthorizedCommercial, TheSharedTableAgrees) {
    std::set<std::string_view> tested;
    for (const CommercialCase& c : commercial_cases()) {
        // Both set_tags cases share one name and collapse into a single element.
        tested.insert(c.operation);
        // Changes must require PERM_COMMERCIAL_MANAGE, while reads must yield nullopt, meaning no
        // permission is demanded.
        EXPECT_EQ(required_permission(SERVICE_COMMERCIAL, c.operation),
                  c.changes_data ? std::optional<QString>(PERM_COMMERCIAL_MANAGE) : std::nullopt)
            << c.operation;
    }
    // The opposite direction: a commercial row whose operation has no case, perhaps after a
    // rename, fails here.
    for (const OperationPermission& row : permission_table()) {
        if (row.service == SERVICE_COMMERCIAL) {
            EXPECT_EQ(tested.count(row.operation), 1u) << row.operation;
        }
    }
    // Without a commercial service nothing is wrapped.
    EXPECT_FALSE(authorize_services(ApplicationServices{}, AuthSession{}).commercial);
}

}  // namespace
}  // namespace almacenario
