/*
 * Pins down the rules CatalogService applies to categories, units and locations: which input it
 * refuses, with which error type and message, and which of several faults is reported first. The
 * first half drives the service over mocked stores, with tables of cases whose rows carry a call
 * and the expected message, an empty message meaning that the call is accepted. The second half
 * repeats the main rules through SqliteServices, so that what was written can be read back. Both
 * halves compare whole message texts, so rewording a message in the service means changing the
 * expectations here too.
 */
#include "application/catalog/catalog_service.h"
#include "domain/errors.h"
#include "mock_repositories.h"
#include "sqlite_services.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <functional>

namespace almacenario {
namespace {

using ::testing::_;
using testing::category_row;
using testing::error_message;
using testing::location_row;
using ::testing::NiceMock;
using ::testing::Return;
using testing::unit_row;

// The service over mocked stores: every row read exists and is active unless a test says otherwise,
// and every write is refused so that a test notices any write it did not expect.
class CatalogServiceChecks : public ::testing::Test {
protected:
    // ON_CALL sets an answer without requiring the call, so a test may ignore these reads. gmock
    // tries the newest matching ON_CALL first, which lets a test add one for a single id, such as
    // an inactive row 4, and keep these answers for the other ids.
    CatalogServiceChecks() {
        ON_CALL(*catalog, get_category(_)).WillByDefault([](Id id) { return category_row(id); });
        ON_CALL(*catalog, get_unit(_)).WillByDefault([](Id id) { return unit_row(id); });
        ON_CALL(*locations, get_location(_)).WillByDefault([](Id id) { return location_row(id); });
    }

    // Makes the listed writes fail the test if they happen. It has to run before the call under
    // test, because gmock checks calls against the expectations already set. NiceMock by itself
    // lets a call without an expectation pass silently, so a test that must see no write has to
    // call this.
    void forbid_writes() {
        EXPECT_CALL(*catalog, create_category(_)).Times(0);
        EXPECT_CALL(*catalog, update_category(_, _)).Times(0);
        EXPECT_CALL(*catalog, create_unit(_)).Times(0);
        EXPECT_CALL(*catalog, update_unit(_, _)).Times(0);
        EXPECT_CALL(*locations, create_location(_)).Times(0);
        EXPECT_CALL(*locations, update_location(_, _)).Times(0);
        EXPECT_CALL(*locations, move_location(_, _, _)).Times(0);
        EXPECT_CALL(*locations, duplicate_location_subtree(_)).Times(0);
    }

    // The fixture keeps its own pointers to the mocks the service is given, so tests can set
    // answers and expectations on them. Both must stay declared above the service, since members
    // are initialised in declaration order and the service is built from them.
    std::shared_ptr<NiceMock<testing::MockCatalogRepository>> catalog =
        std::make_shared<NiceMock<testing::MockCatalogRepository>>();
    std::shared_ptr<NiceMock<testing::MockLocationRepository>> locations =
        std::make_shared<NiceMock<testing::MockLocationRepository>>();
    CatalogService service{catalog, locations};
};

// ---- field limits and messages ----

struct FieldCase {
    // Also becomes part of the test's name, so it must be unique within the table and use letters,
    // digits and underscores.
    const char* label;
    // The greatest accepted length, counted after surrounding blanks are removed.
    int limit;
    // The start of both messages for a required field: "El nombre de la unidad" gives "El nombre
    // de la unidad es obligatorio."
    QString phrase;  // empty for optional fields
    // Puts the given text in the field under test and leaves the rest of the request valid, so a
    // failure can come from that field alone.
    std::function<void(CatalogService&, const QString&)> call;
};

// Failure messages name the row, not its bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.label;
}

// The id needs no setup of its own: the fixture's default read answers for it with an active row.
// The same holds for the unit and the location built below.
Category stored_category(const QString& name, const QString& description) {
    Category row = category_row(7);
    row.name = name;
    row.description = description;
    return row;
}

Unit stored_unit(const QString& name, const QString& symbol) {
    Unit row = unit_row(3);
    row.name = name;
    row.symbol = symbol;
    return row;
}

// The code is passed as plain text, so an empty one arrives as a present but empty value, not as
// an absent one. The update rows that leave it empty therefore also rely on the service accepting
// an empty code.
Location stored_location(const QString& code, const QString& name, const QString& type,
                         const QString& description) {
    Location row = location_row(5);
    row.code = code;
    row.name = name;
    row.location_type = type;
    row.description = description;
    return row;
}

// A valid name for rows that test another field. Being at namespace scope, it can be used by the
// lambdas below without a capture.
const QString N = QStringLiteral("Nombre");

// Each field has one row for creating and one for updating, with the limit written out in both, so
// a changed limit must be edited twice. The update rows have no parent, and the category list is
// not stubbed, so the mock answers with an empty one and no tree rule gets in the way.
std::vector<FieldCase> field_cases() {
    const QString category_phrase = QStringLiteral("El nombre de la categoría");
    const QString unit_phrase = QStringLiteral("El nombre de la unidad");
    const QString location_phrase = QStringLiteral("El nombre de la ubicación");
    return {
        {"create_category_name", 120, category_phrase,
         [](CatalogService& s, const QString& v) { s.create_category({.name = v}); }},
        {"create_category_description",
         1000,
         {},
         [](CatalogService& s, const QString& v) { s.create_category({.name = N, .description = v}); }},
        {"update_category_name", 120, category_phrase,
         [](CatalogService& s, const QString& v) { s.update_category(stored_category(v, {})); }},
        {"update_category_description",
         1000,
         {},
         [](CatalogService& s, const QString& v) { s.update_category(stored_category(N, v)); }},
        {"create_unit_name", 80, unit_phrase,
         [](CatalogService& s, const QString& v) { s.create_unit({.name = v}); }},
        {"create_unit_symbol",
         20,
         {},
         [](CatalogService& s, const QString& v) { s.create_unit({.name = N, .symbol = v}); }},
        {"update_unit_name", 80, unit_phrase,
         [](CatalogService& s, const QString& v) { s.update_unit(stored_unit(v, {})); }},
        {"update_unit_symbol",
         20,
         {},
         [](CatalogService& s, const QString& v) { s.update_unit(stored_unit(N, v)); }},
        {"create_location_code",
         80,
         {},
         [](CatalogService& s, const QString& v) { s.create_location({.code = v, .name = N}); }},
        {"create_location_name", 120, location_phrase,
         [](CatalogService& s, const QString& v) { s.create_location({.name = v}); }},
        {"create_location_type",
         80,
         {},
         [](CatalogService& s, const QString& v) { s.create_location({.name = N, .location_type = v}); }},
        {"create_location_description",
         1000,
         {},
         [](CatalogService& s, const QString& v) { s.create_location({.name = N, .description = v}); }},
        {"update_location_code",
         80,
         {},
         [](CatalogService& s, const QString& v) { s.update_location(stored_location(v, N, {}, {})); }},
        {"update_location_name", 120, location_phrase,
         [](CatalogService& s, const QString& v) { s.update_location(stored_location({}, v, {}, {})); }},
        {"update_location_type",
         80,
         {},
         [](CatalogService& s, const QString& v) { s.update_location(stored_location({}, N, v, {})); }},
        {"update_location_description",
         1000,
         {},
         [](CatalogService& s, const QString& v) { s.update_location(stored_location({}, N, {}, v)); }},
    };
}

// The fixture is combined with a parameter type in a class of its own, because the table needs its
// own suite while the plain tests stay on CatalogServiceChecks.
class CatalogFieldLimits : public CatalogServiceChecks, public ::testing::WithParamInterface<FieldCase> {};

// Runs three inputs through one field: exactly at the limit, one character over, and blank. The
// two refusals are compared by text, and an empty text stands for a call that went through.
TEST_P(CatalogFieldLimits, LimitInCharactersBlankAndMessages) {
    const FieldCase& field = GetParam();
    // Accented letters: the limit is in characters although the UTF-8 form is twice as long.
    const QString at_limit = QStringLiteral("ñ").repeated(field.limit);
    // The blanks around the text make it two characters longer than the limit, for example 122 for
    // a limit of 120. It passes only if the service trims before it counts.
    EXPECT_EQ(
        error_message<InventoryError>([&] { field.call(service, QStringLiteral(" ") + at_limit + " "); }),
        QString());

    const QString too_long = error_message<ValidationError>([&] { field.call(service, at_limit + "a"); });
    const QString blank = error_message<ValidationError>([&] { field.call(service, QStringLiteral("   ")); });
    // The empty phrase marks an optional field: too much text gets the general message, and blank
    // text is accepted. A required field names itself in both messages.
    if (field.phrase.isEmpty()) {
        EXPECT_EQ(too_long, QStringLiteral("El valor no puede superar %1 caracteres.").arg(field.limit));
        EXPECT_EQ(blank, QString());
    } else {
        // Each arg call fills the lowest numbered marker still left, so the phrase has to come
        // before the limit.
        EXPECT_EQ(too_long,
                  QStringLiteral("%1 no puede superar %2 caracteres.").arg(field.phrase).arg(field.limit));
        EXPECT_EQ(blank, QStringLiteral("%1 es obligatorio.").arg(field.phrase));
    }
}

// The labels replace the running numbers in the test names, so a failure or a filter shows which
// field it concerns.
INSTANTIATE_TEST_SUITE_P(Fields, CatalogFieldLimits, ::testing::ValuesIn(field_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CatalogServiceChecks, StoresTrimmedTextAndABlankCodeAsAbsent) {
    // With no Times given, the expectation asks for exactly one call. Once it exists, a
    // create_category call with any other name fails the test, even on a NiceMock.
    EXPECT_CALL(*catalog,
                create_category(::testing::Field(&CategoryFields::name, QStringLiteral("Tornillos"))));
    service.create_category({.name = QStringLiteral("  Tornillos \n")});

    // A code of three blanks must reach the store as an empty optional, not as an empty string,
    // while name and type arrive trimmed.
    EXPECT_CALL(*locations, create_location(::testing::AllOf(
                                ::testing::Field(&LocationFields::code, std::optional<QString>()),
                                ::testing::Field(&LocationFields::name, QStringLiteral("Pasillo")),
                                ::testing::Field(&LocationFields::location_type, QStringLiteral("Zona")))));
    service.create_location({.code = QStringLiteral("   "),
                             .name = QStringLiteral(" Pasillo "),
                             .location_type = QStringLiteral(" Zona")});
}

// ---- check order: the first failing check decides the message ----

TEST_F(CatalogServiceChecks, CreatingUnderAnInactiveParentIsRefusedBeforeTheNameIsChecked) {
    forbid_writes();
    // Row 4 is the inactive parent in both stores. These answers are newer than the fixture's
    // defaults and win for this id.
    ON_CALL(*catalog, get_category(4)).WillByDefault(Return(category_row(4, false)));
    ON_CALL(*locations, get_location(4)).WillByDefault(Return(location_row(4, false)));

    // The request has two faults, a blank name and an inactive parent. Getting the ConflictError
    // shows that the parent is looked at first.
    EXPECT_EQ(error_message<ConflictError>([&] { service.create_category({.name = "", .parent_id = 4}); }),
              QStringLiteral("No se puede crear una categoría dentro de otra inactiva."));
    // The parent stands before the name here and after it in the category request because
    // designated initialisers must follow the order in which the members are declared.
    EXPECT_EQ(error_message<ConflictError>([&] { service.create_location({.parent_id = 4, .name = ""}); }),
              QStringLiteral("No se puede crear una ubicación dentro de otra inactiva."));
}

TEST_F(CatalogServiceChecks, LocationCodeIsCheckedBeforeTheName) {
    forbid_writes();
    // Code and name are both wrong: 81 characters against a limit of 80, and a blank name. The
    // length message can only come from the code, as a blank name would be reported as missing.
    EXPECT_EQ(error_message<ValidationError>(
                  [&] { service.create_location({.code = QStringLiteral("C").repeated(81), .name = ""}); }),
              QStringLiteral("El valor no puede superar 80 caracteres."));
    // Here the name is blank and the type is one character too long, and the name is reported.
    // Together with the call above this fixes the order as code, name, type.
    EXPECT_EQ(error_message<ValidationError>([&] {
                  service.create_location({.name = "", .location_type = QStringLiteral("T").repeated(81)});
              }),
              QStringLiteral("El nombre de la ubicación es obligatorio."));
}

TEST_F(CatalogServiceChecks, MissingRowsFailWithTheStoreErrorFirst) {
    forbid_writes();
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void, which does not fit the mocked method.
    ON_CALL(*catalog, get_category(9)).WillByDefault([](Id) -> Category {
        throw NotFoundError(QStringLiteral("La categoría indicada no existe."));
    });
    ON_CALL(*locations, get_location(9)).WillByDefault([](Id) -> Location {
        throw NotFoundError(QStringLiteral("La ubicación indicada no existe."));
    });
    // The row is its own parent as well as missing, so the update could fail for either reason.
    // The missing row must win, and the same goes for moving location 9 into itself below.
    Category self_parent = category_row(9, true, 9);
    EXPECT_EQ(error_message<NotFoundError>([&] { service.update_category(self_parent); }),
              QStringLiteral("La categoría indicada no existe."));
    EXPECT_EQ(error_message<NotFoundError>([&] { service.move_location(9, 9, 0); }),
              QStringLiteral("La ubicación indicada no existe."));
    // Here it is the parent that is missing; the store's own message must come through unchanged.
    EXPECT_EQ(error_message<NotFoundError>([&] { service.create_location({.parent_id = 9, .name = N}); }),
              QStringLiteral("La ubicación indicada no existe."));
}

// One update of a category against a given tree. The request is the record as the caller sends it,
// while the tree holds the state before the update, so the two may differ in parent and activity.
struct HierarchyCase {
    const char* label;
    std::vector<Category> tree;  // every category, inactive included
    Category request;
    QString message;  // empty: accepted
};

// Failure messages name the row, not its bytes.
void PrintTo(const HierarchyCase& c, std::ostream* os) {
    *os << c.label;
}

// The rows cover the checks one by one and then the order between two of them. Where a row breaks
// two rules, its message tells which check has to come first.
std::vector<HierarchyCase> category_hierarchy_cases() {
    // 1 > 2 > 3, plus an inactive top category 4 with an inactive child 5; 6 and 7 point at each other.
    const std::vector<Category> tree = {
        category_row(1),           category_row(2, true, 1), category_row(3, true, 2), category_row(4, false),
        category_row(5, false, 4), category_row(6, true, 7), category_row(7, true, 6)};
    // Builds the edited record for an id of the tree. The name is always valid, so the tree checks
    // alone decide the outcome.
    auto request = [](Id id, bool active, std::optional<Id> parent) {
        Category row = category_row(id, active, parent);
        row.name = QStringLiteral("Nombre");
        return row;
    };
    // Following the parents shows what each row hits. Moving 1 under 3 walks 3, 2, 1 and meets the
    // moved category, which is a cycle. Moving 1 under 6 walks 6, 7, 6 and so on, reaching neither
    // 1 nor a top category, so the walk needs a stop of its own and the message blames the stored
    // tree instead.
    return {
        {"own_parent", tree, request(1, true, 1),
         QStringLiteral("Una categoría no puede contenerse a sí misma.")},
        {"parent_of_own_grandparent", tree, request(1, true, 3),
         QStringLiteral("La operación crearía un ciclo entre categorías.")},
        {"parent_of_own_child", tree, request(2, true, 3),
         QStringLiteral("La operación crearía un ciclo entre categorías.")},
        {"broken_chain", tree, request(1, true, 6),
         QStringLiteral("Se ha detectado una jerarquía de categorías inválida.")},
        {"active_under_inactive", tree, request(3, true, 4),
         QStringLiteral("Una categoría activa no puede depender de otra inactiva.")},
        {"inactive_under_inactive", tree, request(3, false, 4), {}},
        {"deactivate_with_active_child", tree, request(2, false, 1),
         QStringLiteral("No se puede desactivar una categoría con subcategorías activas.")},
        {"deactivate_with_inactive_children_only", tree, request(4, false, std::nullopt), {}},
        {"deactivate_leaf", tree, request(3, false, 2), {}},
        {"move_to_top", tree, request(3, true, std::nullopt), {}},
        // The cycle is found before the inactive parent is looked at.
        {"cycle_before_inactive_parent",
         {category_row(1), category_row(2, false, 1)},
         request(1, true, 2),
         QStringLiteral("La operación crearía un ciclo entre categorías.")},
    };
}

// The parameter type differs from that of the field limits, hence another fixture class.
class CategoryHierarchy : public CatalogServiceChecks, public ::testing::WithParamInterface<HierarchyCase> {};

TEST_P(CategoryHierarchy, UpdateChecksTheTree) {
    const HierarchyCase& row = GetParam();
    // Only the list that includes inactive rows is stubbed. A service that asked for the active
    // ones alone would get an empty list, and the rows that depend on the tree would fail.
    ON_CALL(*catalog, list_categories(true)).WillByDefault(Return(row.tree));
    // Single reads must agree with the list, or the service would see the fixture's default, an
    // active row, where the tree has an inactive one.
    for (const Category& category : row.tree) {
        ON_CALL(*catalog, get_category(category.id)).WillByDefault(Return(category));
    }
    // An accepted row must write exactly once and a refused one not at all, so a check that runs
    // after the write is caught even when its message is right.
    EXPECT_CALL(*catalog, update_category(row.request.id, _)).Times(row.message.isEmpty() ? 1 : 0);
    EXPECT_EQ(error_message<ConflictError>([&] { service.update_category(row.request); }), row.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, CategoryHierarchy, ::testing::ValuesIn(category_hierarchy_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Unlike the category table, a row holds the call itself, because updating, moving and copying
// share one tree but take different arguments.
struct LocationCase {
    const char* label;
    std::function<void(CatalogService&)> call;
    QString message;  // empty: accepted
};

// Failure messages name the row, not its bytes.
void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.label;
}

// The ids refer to the tree built in the test that runs these rows; a change there has to be
// matched here.
std::vector<LocationCase> location_hierarchy_cases() {
    // 1 > 2 > 3, inactive 4 with an inactive child 8 (and its active child 9); 6 and 7 point at each other.
    auto update = [](Id id, bool active, std::optional<Id> parent) {
        // The outer parameters are captured by copy, since the returned function runs long after
        // this call has ended. The service is passed in later because each test has its own.
        return [=](CatalogService& s) {
            Location row = location_row(id, active, parent);
            row.name = QStringLiteral("Nombre");
            s.update_location(row);
        };
    };
    // The position stays 0 in these rows; how it is limited has a test of its own.
    auto move = [](Id id, std::optional<Id> parent) {
        return [=](CatalogService& s) { s.move_location(id, parent, 0); };
    };
    // Rows with two faults fix the order. Making 4 active under 8 breaks the activity rule and
    // also closes the loop 8, 4, and the activity rule is reported. The same move with 4 left
    // inactive satisfies the activity rule, so the cycle shows. For a move, the location's own
    // state counts too: 4 cannot be moved even to the top.
    return {
        {"update_own_parent", update(1, true, 1),
         QStringLiteral("Una ubicación no puede ser su propio contenedor.")},
        {"update_under_own_grandchild", update(1, true, 3),
         QStringLiteral("La operación crearía un ciclo entre ubicaciones.")},
        {"update_broken_chain", update(1, true, 6),
         QStringLiteral("Se ha detectado una jerarquía de ubicaciones inválida.")},
        {"update_active_under_inactive", update(3, true, 4),
         QStringLiteral("Una ubicación activa no puede depender de otra inactiva.")},
        {"update_inactive_under_inactive", update(3, false, 4), {}},
        // Unlike categories, a location with active children may be deactivated.
        {"update_deactivate_with_active_child", update(1, false, std::nullopt), {}},
        // The inactive parent is found before the cycle.
        {"update_inactive_parent_before_cycle", update(4, true, 8),
         QStringLiteral("Una ubicación activa no puede depender de otra inactiva.")},
        {"update_inactive_cycle", update(4, false, 8),
         QStringLiteral("La operación crearía un ciclo entre ubicaciones.")},
        {"move_inactive", move(4, std::nullopt), QStringLiteral("No se puede mover una ubicación inactiva.")},
        {"move_into_itself", move(1, 1), QStringLiteral("Una ubicación no puede ser su propio contenedor.")},
        {"move_into_inactive", move(1, 4),
         QStringLiteral("No se puede mover una ubicación dentro de otra inactiva.")},
        {"move_under_own_grandchild", move(1, 3),
         QStringLiteral("La operación crearía un ciclo entre ubicaciones.")},
        {"move_into_broken_chain", move(1, 7),
         QStringLiteral("Se ha detectado una jerarquía de ubicaciones inválida.")},
        {"move_to_root", move(3, std::nullopt), {}},
        {"duplicate_inactive", [](CatalogService& s) { s.duplicate_location_subtree(4); },
         QStringLiteral("No se puede copiar una ubicación inactiva.")},
        {"duplicate_active", [](CatalogService& s) { s.duplicate_location_subtree(2); }, {}},
    };
}

class LocationHierarchy : public CatalogServiceChecks, public ::testing::WithParamInterface<LocationCase> {};

// Serves one tree to all rows, both as a list and as single reads, and compares the message of the
// row's call.
TEST_P(LocationHierarchy, ChecksRunInOrder) {
    const std::vector<Location> tree = {location_row(1),           location_row(2, true, 1),
                                        location_row(3, true, 2),  location_row(4, false),
                                        location_row(8, false, 4), location_row(9, true, 8),
                                        location_row(6, true, 7),  location_row(7, true, 6)};
    ON_CALL(*locations, list_locations(true)).WillByDefault(Return(tree));
    for (const Location& location : tree) {
        ON_CALL(*locations, get_location(location.id)).WillByDefault(Return(location));
    }
    const LocationCase& row = GetParam();
    // Writes are forbidden only where a refusal is expected. An accepted row has to be free to
    // write, and here it is judged by the absence of an error alone.
    if (!row.message.isEmpty()) {
        forbid_writes();
    }
    EXPECT_EQ(error_message<ConflictError>([&] { row.call(service); }), row.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocationHierarchy, ::testing::ValuesIn(location_hierarchy_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The service raises -5 to 0 before it calls the store, but passes 99 on as it is: it sets no
// upper bound of its own. Each of the two expectations must be met once.
TEST_F(CatalogServiceChecks, MovePositionBelowZeroBecomesZero) {
    EXPECT_CALL(*locations, move_location(2, std::optional<Id>(), 0));
    EXPECT_CALL(*locations, move_location(2, std::optional<Id>(1), 99));
    service.move_location(2, std::nullopt, -5);
    service.move_location(2, 1, 99);
}

TEST_F(CatalogServiceChecks, DecimalsCanBeSwitchedOffOnlyWithoutFractionalStock) {
    // Unit 1 is stored with decimals and unit 2 without. The service compares the request with
    // this stored row to see whether decimals are being switched off.
    ON_CALL(*catalog, get_unit(1)).WillByDefault(Return(unit_row(1, true)));
    ON_CALL(*catalog, get_unit(2)).WillByDefault(Return(unit_row(2, false)));

    // Already without decimals, or keeping them: the store is not even asked.
    EXPECT_CALL(*catalog, unit_has_fractional_stock(_)).Times(0);
    EXPECT_NO_THROW(service.update_unit(unit_row(2, false)));
    EXPECT_NO_THROW(service.update_unit(unit_row(1, true)));
    ::testing::Mock::VerifyAndClearExpectations(catalog.get());

    // The expectation of no calls has just been checked and removed; if it were still in place,
    // the question about stock would now fail the test. Clearing expectations keeps the ON_CALL
    // answers, so units 1 and 2 still read as before.
    ON_CALL(*catalog, unit_has_fractional_stock(1)).WillByDefault(Return(true));
    Unit off = unit_row(1, false);
    EXPECT_EQ(error_message<ConflictError>([&] { service.update_unit(off); }),
              QStringLiteral("No se puede desactivar el uso de decimales porque existen materiales con stock "
                             "fraccionario en esta unidad."));
    // Checked before the name: a blank name does not hide the conflict.
    off.name = QStringLiteral(" ");
    EXPECT_THROW(service.update_unit(off), ConflictError);

    // The newer answer replaces the earlier one for unit 1. With no fractional stock the same
    // switch now goes through and must reach the store as false.
    ON_CALL(*catalog, unit_has_fractional_stock(1)).WillByDefault(Return(false));
    EXPECT_CALL(*catalog, update_unit(1, ::testing::Field(&UnitUpdate::allow_decimals, false)));
    service.update_unit(unit_row(1, false));
}

// Inactivity, parent and code are set to values other than the defaults, so a field dropped while
// the record is turned into an update shows up as a mismatch.
TEST_F(CatalogServiceChecks, UpdatesForwardEveryFieldOfTheRecord) {
    Category category = category_row(3, false, 2);
    category.name = QStringLiteral(" Tuercas ");
    category.description = QStringLiteral("M6");
    // The list holds the parent and the record itself, so the new parent can be found in the tree.
    // Parent 2 is active and the record is not, which the activity rule allows.
    ON_CALL(*catalog, list_categories(true))
        .WillByDefault(Return(std::vector<Category>{category_row(2), category_row(3, false, 2)}));
    EXPECT_CALL(*catalog,
                update_category(
                    3, ::testing::AllOf(::testing::Field(&CategoryUpdate::name, QStringLiteral("Tuercas")),
                                        ::testing::Field(&CategoryUpdate::description, QStringLiteral("M6")),
                                        ::testing::Field(&CategoryUpdate::active, false),
                                        ::testing::Field(&CategoryUpdate::parent_id, std::optional<Id>(2)))));
    service.update_category(category);

    Location location = location_row(5, false, 1);
    location.code = QStringLiteral("E-05");
    location.name = QStringLiteral("Balda");
    EXPECT_CALL(*locations,
                update_location(
                    5, ::testing::AllOf(::testing::Field(&LocationUpdate::parent_id, std::optional<Id>(1)),
                                        ::testing::Field(&LocationUpdate::code,
                                                         std::optional<QString>(QStringLiteral("E-05"))),
                                        ::testing::Field(&LocationUpdate::active, false))));
    service.update_location(location);
}

}  // namespace
}  // namespace almacenario

// ---- on the real stores ----

namespace almacenario {
namespace {

// gtest builds a new fixture for each test, so each starts with its own SqliteServices. The
// reference is bound to a member of the services object, which must therefore stay declared first.
class CatalogServiceOnDatabase : public ::testing::Test {
protected:
    testing::SqliteServices services;
    CatalogService& catalog = services.catalog;
};

// Reads a category back through the full list, inactive rows included, and returns a copy that the
// test can edit. A missing id throws, which fails the test at once instead of passing on an empty
// record.
Category find_category(CatalogService& catalog, Id id) {
    for (const Category& row : catalog.list_categories(true)) {
        if (row.id == id) {
            return row;
        }
    }
    throw std::runtime_error("category not listed");
}

TEST_F(CatalogServiceOnDatabase, ARecordCreatedInactiveIsStoredInactive) {
    const Category category = catalog.create_category({.name = QStringLiteral("Retirados"), .active = false});
    const Unit unit = catalog.create_unit({.name = QStringLiteral("Palé"), .active = false});
    const Location location = catalog.create_location(
        {.code = QStringLiteral("V-1"), .name = QStringLiteral("Vieja"), .active = false});
    EXPECT_FALSE(category.active);
    EXPECT_FALSE(unit.active);
    EXPECT_FALSE(location.active);
    // The returned record could merely echo the request, so the category is also read back from
    // the list.
    EXPECT_FALSE(find_category(catalog, category.id).active);
}

// Follows the path of an editor: read a record, change one field, send the whole record back. The
// fields left alone must survive, above all the parent and the inactive state.
TEST_F(CatalogServiceOnDatabase, AnUpdateFromTheListedRecordKeepsParentAndInactivity) {
    const Category tools = catalog.create_category({.name = QStringLiteral("Herramientas")});
    const Category hand =
        catalog.create_category({.name = QStringLiteral("Manuales"), .parent_id = tools.id});
    // The category is switched off first, so that the later rename starts from an inactive record
    // and would show if the update made it active again.
    Category off = hand;
    off.active = false;
    catalog.update_category(off);

    Category renamed = find_category(catalog, hand.id);
    renamed.name = QStringLiteral("Herramientas manuales");
    const Category stored = catalog.update_category(renamed);
    EXPECT_EQ(stored.parent_id, std::optional<Id>(tools.id));
    EXPECT_FALSE(stored.active);
    // The path is the parent's path and the record's own name, so the updated record must carry a
    // path built from the new name.
    EXPECT_EQ(stored.path, QStringLiteral("Herramientas > Herramientas manuales"));

    const Location hall = catalog.create_location({.name = QStringLiteral("Nave")});
    // Has a code as well as a parent, so that the round trip covers the optional text too.
    Location shelf =
        catalog.create_location({.parent_id = hall.id, .code = QStringLiteral("E1"), .name = "Estante"});
    shelf.active = false;
    catalog.update_location(shelf);
    Location edited = catalog.get_location(shelf.id);
    edited.description = QStringLiteral("Junto a la puerta");
    const Location kept = catalog.update_location(edited);
    EXPECT_EQ(kept.parent_id, std::optional<Id>(hall.id));
    EXPECT_EQ(kept.code, std::optional<QString>(QStringLiteral("E1")));
    EXPECT_FALSE(kept.active);
}

TEST_F(CatalogServiceOnDatabase, LengthsAreCharactersAndBlankCodesAreStoredAsAbsent) {
    const QString accented = QStringLiteral("Ñ").repeated(120);  // 240 bytes in UTF-8
    EXPECT_EQ(catalog.create_category({.name = accented}).name, accented);
    const Location location =
        catalog.create_location({.code = QStringLiteral("   "), .name = QStringLiteral("Pasillo")});
    EXPECT_EQ(catalog.get_location(location.id).code, std::nullopt);
    // Looks at the column itself. Reading the location back as having no code would not show
    // whether NULL or an empty text was stored.
    EXPECT_EQ(services.temp.db().read([&](Connection& c) {
        return c.query_int64(QStringLiteral("SELECT COUNT(*) FROM locations WHERE code IS NULL AND id = ?"),
                             location.id);
    }),
              1);
}

// The chain is A, B, C. Putting A under C makes it its own ancestor, and putting it under itself
// gets the more specific message.
TEST_F(CatalogServiceOnDatabase, HierarchyRulesHoldOnStoredTrees) {
    const Category a = catalog.create_category({.name = QStringLiteral("A")});
    const Category b = catalog.create_category({.name = QStringLiteral("B"), .parent_id = a.id});
    const Category c = catalog.create_category({.name = QStringLiteral("C"), .parent_id = b.id});
    Category a_under_c = find_category(catalog, a.id);
    a_under_c.parent_id = c.id;
    EXPECT_EQ(error_message<ConflictError>([&] { catalog.update_category(a_under_c); }),
              QStringLiteral("La operación crearía un ciclo entre categorías."));
    a_under_c.parent_id = a.id;
    EXPECT_EQ(error_message<ConflictError>([&] { catalog.update_category(a_under_c); }),
              QStringLiteral("Una categoría no puede contenerse a sí misma."));

    const Location root = catalog.create_location({.name = QStringLiteral("Nave")});
    // The parent is switched off by an update, then a child with a blank name is tried: the
    // inactive parent is reported before the name, as with the mocks. The final count of one
    // location shows that the refused child left no row.
    Location off = root;
    off.active = false;
    catalog.update_location(off);
    EXPECT_EQ(
        error_message<ConflictError>([&] { catalog.create_location({.parent_id = root.id, .name = "  "}); }),
        QStringLiteral("No se puede crear una ubicación dentro de otra inactiva."));
    EXPECT_EQ(catalog.list_locations(true).size(), 1u);
}

// The limit counts the top row as level 1, so 32 levels are allowed and a 33rd is refused. It is
// reported as a ValidationError, unlike the other tree rules, which raise a ConflictError.
TEST_F(CatalogServiceOnDatabase, TreesMayNotGrowPastThirtyTwoLevels) {
    std::vector<Category> categories{catalog.create_category({.name = QStringLiteral("C1")})};
    std::vector<Location> locations{catalog.create_location({.name = QStringLiteral("L1")})};
    // Each new row hangs below the last one, so index k holds level k + 1 in both vectors.
    for (int level = 2; level <= 32; ++level) {
        categories.push_back(catalog.create_category(
            {.name = QStringLiteral("C%1").arg(level), .parent_id = categories.back().id}));
        locations.push_back(catalog.create_location(
            {.parent_id = locations.back().id, .name = QStringLiteral("L%1").arg(level)}));
    }
    const QString category_message =
        QStringLiteral("Las categorías no pueden anidarse en más de 32 niveles.");
    const QString location_message =
        QStringLiteral("Las ubicaciones no pueden anidarse en más de 32 niveles.");
    EXPECT_EQ(error_message<ValidationError>([&] {
                  catalog.create_category({.name = QStringLiteral("C33"), .parent_id = categories.back().id});
              }),
              category_message);
    EXPECT_EQ(error_message<ValidationError>([&] {
                  catalog.create_location({.parent_id = locations.back().id, .name = QStringLiteral("L33")});
              }),
              location_message);

    // Moving a two-level branch counts its own depth too: below level 31 it would reach 33.
    const Category branch = catalog.create_category({.name = QStringLiteral("Rama")});
    catalog.create_category({.name = QStringLiteral("Hoja"), .parent_id = branch.id});
    Category moved = find_category(catalog, branch.id);
    // Index 30 is level 31, so the branch would land on 32 and its leaf on 33. Index 29 is level
    // 30, which puts the leaf on 32, the deepest level allowed.
    moved.parent_id = categories[30].id;
    EXPECT_EQ(error_message<ValidationError>([&] { catalog.update_category(moved); }), category_message);
    moved.parent_id = categories[29].id;
    EXPECT_EQ(catalog.update_category(moved).parent_id, std::optional<Id>(categories[29].id));

    const Location aisle = catalog.create_location({.name = QStringLiteral("Pasillo")});
    catalog.create_location({.parent_id = aisle.id, .name = QStringLiteral("Hueco")});
    // Locations can change parent by a move or by an update, and both ways have to count the depth
    // of the branch. The refused calls must leave the aisle where it was, so that the last move
    // starts from the top.
    EXPECT_EQ(error_message<ValidationError>([&] { catalog.move_location(aisle.id, locations[30].id, 0); }),
              location_message);
    Location placed = catalog.get_location(aisle.id);
    placed.parent_id = locations[30].id;
    EXPECT_EQ(error_message<ValidationError>([&] { catalog.update_location(placed); }), location_message);
    EXPECT_EQ(catalog.move_location(aisle.id, locations[29].id, 0).parent_id,
              std::optional<Id>(locations[29].id));
}

// The limit applies to building deeper trees, not to reading them: 40 levels must still list, and
// the deepest row must accept an edit that leaves its parent alone.
TEST_F(CatalogServiceOnDatabase, DeeperTreesFromEarlierVersionsStillLoadAndEdit) {
    // Written straight to the file, as an earlier version without the limit could have.
    services.temp.db().write([](Connection& c) {
        c.execute_script(QStringLiteral("INSERT INTO locations (name) VALUES ('N1')"));
        for (int level = 2; level <= 40; ++level) {
            // The last inserted id is read as an argument, before this insert runs, so it is the
            // previous level's id and the rows form a single chain.
            c.execute(QStringLiteral("INSERT INTO locations (name, parent_id) VALUES (?, ?)"),
                      QStringLiteral("N%1").arg(level), c.last_insert_id());
        }
    });
    const std::vector<Location> listed = catalog.list_locations(true);
    ASSERT_EQ(listed.size(), 40u);
    // The list gives parents before their children, so level n is found at index n - 1.
    for (int level = 1; level <= 40; ++level) {
        EXPECT_EQ(listed[level - 1].name, QStringLiteral("N%1").arg(level));
    }
    // Paths stop growing below the limit, so that listing stays linear in the rows.
    EXPECT_TRUE(listed[32].path.startsWith(QStringLiteral("N1 > N2 > ")));
    // N33 still shows its whole path, as nothing lies between N32 and itself. For N40 the names
    // from N33 to N39 give way to one ellipsis, after which its own name follows.
    EXPECT_TRUE(listed[32].path.endsWith(QStringLiteral("N32 > N33")));
    Location deepest = listed.back();
    EXPECT_TRUE(deepest.path.startsWith(QStringLiteral("N1 > N2 > ")));
    EXPECT_TRUE(deepest.path.endsWith(QStringLiteral("N32 > … > N40")));
    deepest.description = QStringLiteral("sigue editable");
    EXPECT_EQ(catalog.update_location(deepest).description, QStringLiteral("sigue editable"));
}

// The siblings start as Uno, Dos, Tres. Moving the last one to -1 must store 0 for it and push Uno
// from first place to 1, so the siblings are renumbered and not left sharing a position.
TEST_F(CatalogServiceOnDatabase, NegativeMovePositionPutsTheLocationFirst) {
    const Location hall = catalog.create_location({.name = QStringLiteral("Nave")});
    const Location first = catalog.create_location({.parent_id = hall.id, .name = QStringLiteral("Uno")});
    catalog.create_location({.parent_id = hall.id, .name = QStringLiteral("Dos")});
    const Location third = catalog.create_location({.parent_id = hall.id, .name = QStringLiteral("Tres")});
    catalog.move_location(third.id, hall.id, -1);
    EXPECT_EQ(catalog.get_location(third.id).sort_order, 0);
    EXPECT_EQ(catalog.get_location(first.id).sort_order, 1);
}

TEST_F(CatalogServiceOnDatabase, DecimalsSwitchOffFollowsTheStoredStock) {
    const Unit litre =
        catalog.create_unit({.name = QStringLiteral("Litro"), .symbol = "l", .allow_decimals = true});
    const Material oil = services.inventory.create_material(
        {.sku = QStringLiteral("ACE-1"), .name = QStringLiteral("Aceite"), .unit_id = litre.id});
    // Three whole litres can be held without decimals, so the unit may be switched off even though
    // it already has stock.
    services.inventory.register_entry(oil.id, 3.0);
    Unit off = litre;
    off.allow_decimals = false;
    EXPECT_FALSE(catalog.update_unit(off).allow_decimals);

    // Decimals go back on because an update that finds them already off skips the stock check. The
    // second entry brings the stock to 3.5, and the same request that passed before is now
    // refused.
    Unit on = off;
    on.allow_decimals = true;
    catalog.update_unit(on);
    services.inventory.register_entry(oil.id, 0.5);
    EXPECT_EQ(error_message<ConflictError>([&] { catalog.update_unit(off); }),
              QStringLiteral("No se puede desactivar el uso de decimales porque existen materiales con stock "
                             "fraccionario en esta unidad."));
}

}  // namespace
}  // namespace almacenario
