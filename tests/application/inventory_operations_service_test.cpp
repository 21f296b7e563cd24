/*
 * Checks the label export requests of the operations service before they reach its store. Articles
 * and locations come from real catalogue and inventory services on a database, while the store is
 * a strict mock, so a call that a test did not announce makes it fail. One test follows valid
 * requests and looks at the arguments the store receives; the other sends invalid ones and
 * compares the messages. Repeated ids are dropped and size and mode texts are turned into enum
 * values on the way.
 */
#include "application/operations/inventory_operations_service.h"

#include "application/operations/inventory_operations_gateway.h"
#include "application/sqlite_services.h"
#include "domain/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace almacenario {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::Return;
using ::testing::StrictMock;

// Implements the whole gateway interface so that the service can be built, although these tests
// expect calls only to the missing-article lookup and the label exports.
class MockOperationsGateway : public InventoryOperationsGateway {
public:
    MOCK_METHOD(StockCountSession, start_count, (std::optional<Id>, const QString&), (override));
    MOCK_METHOD(std::vector<StockCountSession>, list_count_sessions, (int), (override));
    MOCK_METHOD(StockCountSession, get_count_session, (Id), (override));
    MOCK_METHOD(std::vector<StockCountLine>, list_count_lines, (Id), (override));
    MOCK_METHOD(Unit, count_line_unit, (Id), (override));
    MOCK_METHOD(StockCountLine, set_counted_quantity, (Id, double), (override));
    MOCK_METHOD(int, fill_pending_with_expected, (Id), (override));
    MOCK_METHOD(StockCountLine, ensure_count_line, (Id, Id), (override));
    MOCK_METHOD(StockCountSession, finalize_count, (Id), (override));
    MOCK_METHOD(StockCountSession, cancel_count, (Id), (override));
    MOCK_METHOD(ScanMatch, resolve_scan, (const QString&), (override));
    MOCK_METHOD(std::optional<Id>, first_missing_material, (const std::vector<Id>&), (override));
    MOCK_METHOD(QString, export_material_labels, (const std::vector<Id>&, const QString&, int), (override));
    MOCK_METHOD(QString, export_material_labels_custom,
                (const std::vector<Id>&, const QString&, int, LabelSize, LabelCodeMode, bool,
                 const ProgressCallback&),
                (override));
    MOCK_METHOD(QString, export_location_labels,
                (const std::vector<Id>&, const QString&, int, const ProgressCallback&), (override));
};

// Real catalogue and inventory services (articles 1 and 2, location 1) in front of a mock store, so
// every refused call is seen never to reach the store.
class LabelRequests : public ::testing::Test {
protected:
    void SetUp() override {
        location = s.catalog.create_location({.name = QStringLiteral("Almacén")}).id;
        // The articles are created in this order on a new database and so get ids 1 and 2, which
        // the tests write as plain numbers.
        for (const char* sku : {"A-1", "A-2"}) {
            s.inventory.create_material(
                {.sku = QString::fromLatin1(sku), .name = QStringLiteral("Artículo"), .unit_id = 1});
        }
    }

    // Declared before the service under test, which points into it, so it is built first and
    // destroyed last.
    testing::SqliteServices s;
    // StrictMock turns any call without an expectation into a failure, which is how the tests
    // notice a request that got through.
    std::shared_ptr<StrictMock<MockOperationsGateway>> gateway =
        std::make_shared<StrictMock<MockOperationsGateway>>();
    // The empty deleters make these shared pointers non-owning: both services belong to the member
    // above and must not be deleted here.
    InventoryOperationsService ops{gateway, std::shared_ptr<InventoryApi>(&s.inventory, [](InventoryApi*) {}),
                                   std::shared_ptr<CatalogApi>(&s.catalog, [](CatalogApi*) {})};
    Id location = 0;
};

TEST_F(LabelRequests, DistinctIdsInFirstOccurrenceOrderReachTheStore) {
    // The request below is 2, 1, 2, 1. The store must see 2, 1: repeats are gone, and the ids are
    // not sorted, which would give 1, 2.
    EXPECT_CALL(*gateway, first_missing_material(ElementsAre(2, 1))).WillOnce(Return(std::nullopt));
    // "small" and "barcode" must arrive as enum values. The final argument, the progress callback,
    // is left open.
    EXPECT_CALL(*gateway, export_material_labels_custom(ElementsAre(2, 1), QStringLiteral("x.pdf"), 3,
                                                        LabelSize::Small, LabelCodeMode::Barcode, false, _))
        .WillOnce(Return(QStringLiteral("x.pdf")));
    EXPECT_EQ(ops.export_material_labels_custom({2, 1, 2, 1}, QStringLiteral("x.pdf"), 3,
                                                QStringLiteral("small"), QStringLiteral("barcode"), false),
              QStringLiteral("x.pdf"));
    // The location is asked for twice and passed once, and leaving out the number of copies means
    // 1.
    EXPECT_CALL(*gateway, export_location_labels(ElementsAre(location), _, 1, _)).WillOnce(Return(QString()));
    ops.export_location_labels({location, location}, QStringLiteral("u.pdf"));
}

TEST_F(LabelRequests, InvalidRequestsFailBeforeTheStore) {
    // Only articles 1 and 2 exist.
    EXPECT_CALL(*gateway, first_missing_material(_)).WillRepeatedly([](const std::vector<Id>& ids) {
        // Stands in for the store's lookup: it returns the first id above 2, or nothing when each
        // id exists.
        for (const Id id : ids) {
            if (id > 2) {
                return std::optional<Id>(id);
            }
        }
        return std::optional<Id>();
    });
    const QString pdf = QStringLiteral("x.pdf");
    // Each row is one refused request. The copies are tried at 0 and 101, just outside the
    // accepted range of 1 to 100.
    const struct {
        std::function<void()> call;
        QString message;
    } cases[] = {
        {[&] { ops.export_material_labels({}, pdf); }, QStringLiteral("Selecciona al menos un material.")},
        {[&] { ops.export_material_labels({1}, pdf, 0); },
         QStringLiteral("El número de copias debe estar entre 1 y 100.")},
        {[&] { ops.export_material_labels({1}, pdf, 101); },
         QStringLiteral("El número de copias debe estar entre 1 y 100.")},
        {[&] { ops.export_material_labels_custom({1}, pdf, 1, QStringLiteral("huge")); },
         QStringLiteral("Tamaño de etiqueta no válido.")},
        {[&] {
             // The size is valid here, so the message must be about the code mode.
             ops.export_material_labels_custom({1}, pdf, 1, QStringLiteral("small"), QStringLiteral("text"));
         },
         QStringLiteral("Modo de código no válido.")},
        {[&] { ops.export_location_labels({}, pdf); }, QStringLiteral("Selecciona al menos una ubicación.")},
        {[&] { ops.export_location_labels({location}, pdf, 0); },
         QStringLiteral("El número de copias debe estar entre 1 y 100.")},
    };
    // No export has an expectation in this test, so a request that passed the checks would fail on
    // the strict mock as well as on the message.
    for (const auto& c : cases) {
        EXPECT_EQ(testing::error_message<ValidationError>(c.call), c.message);
    }
    // The missing article is reported with the inventory service's own error.
    EXPECT_EQ(testing::error_message<NotFoundError>([&] {
                  // Article 1 exists and 99 does not, so one missing article is enough to refuse
                  // the whole request. The expected text is taken from the inventory service,
                  // which keeps the two messages equal.
                  ops.export_material_labels({1, 99}, pdf);
              }),
              testing::error_message<NotFoundError>([&] { s.inventory.get_material(99); }));
    // The location is found missing without the store: a call to its location export would be
    // unexpected here.
    EXPECT_THROW(ops.export_location_labels({99}, pdf), NotFoundError);
}

}  // namespace
}  // namespace almacenario
