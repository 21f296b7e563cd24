/*
 * Checks the inventory service's rules for articles, movements and stock targets. The first part
 * runs the service over mocked repositories that answer with active rows and note each movement,
 * which shows the order of the checks and exactly what is written. The second part runs it on real
 * SQLite stores, where balances, running stock, concurrent changes and whole batches can be seen.
 * Tests with several broken rules at once use the message to tell which check came first, so
 * rewording or reordering checks in the service affects them.
 */
#include "application/inventory/inventory_service.h"
#include "domain/errors.h"
#include "mock_repositories.h"
#include "sqlite_services.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace almacenario {
namespace {

using ::testing::_;
using testing::category_row;
using testing::error_message;
using testing::location_row;
using ::testing::NiceMock;
using ::testing::Return;
using testing::unit_row;

constexpr Id PIECES = 1;  // unit without decimals, named "Pieza"
constexpr Id LITRES = 2;  // unit with decimals
constexpr Id ARTICLE = 10;

// Builds an article as a repository would return it, with the unit's name and decimals flag
// matching the unit id. Id 10 gets the code MAT-000010, padded to six digits.
Material material_row(Id id, double stock = 0.0, Id unit_id = PIECES, std::optional<Id> location_id = {}) {
    Material row;
    row.id = id;
    row.sku = QStringLiteral("MAT-%1").arg(id, 6, 10, QLatin1Char('0'));
    row.name = QStringLiteral("Artículo %1").arg(id);
    row.unit_id = unit_id;
    row.unit_name = unit_id == LITRES ? QStringLiteral("Litro") : QStringLiteral("Pieza");
    row.unit_allow_decimals = unit_id == LITRES;
    row.location_id = location_id;
    // An article with a usual location is taken to have an active one; the helper below switches
    // that off.
    row.location_active = location_id.has_value();
    row.stock = stock;
    return row;
}

// The article as read when its usual location has been deactivated.
Material at_inactive_location(Material row) {
    // Only the flag carried by the article changes. A test that also looks the location up has to
    // make its repository answer inactive too.
    row.location_active = false;
    return row;
}

// The service over mocked stores; reads find active rows unless a test says otherwise.
class InventoryServiceChecks : public ::testing::Test {
protected:
    // These are defaults, not expectations. The mock framework tries the most recent matching
    // ON_CALL first, so a test can replace the answer for a single id and keep the rest.
    InventoryServiceChecks() {
        Unit pieces = unit_row(PIECES, false);
        pieces.name = QStringLiteral("Pieza");
        Unit litres = unit_row(LITRES, true);
        litres.name = QStringLiteral("Litro");
        // Unit 99 plays the missing unit; other ids without a rule of their own get a plain row.
        ON_CALL(*catalog, get_unit(_)).WillByDefault([](Id id) -> Unit {
            if (id == 99) {
                throw NotFoundError(QStringLiteral("La unidad indicada no existe."));
            }
            return unit_row(id);
        });
        // These two must come after the general rule, because a later ON_CALL wins over an earlier
        // one.
        ON_CALL(*catalog, get_unit(PIECES)).WillByDefault(Return(pieces));
        ON_CALL(*catalog, get_unit(LITRES)).WillByDefault(Return(litres));
        ON_CALL(*catalog, get_category(_)).WillByDefault([](Id id) { return category_row(id); });
        ON_CALL(*locations, get_location(_)).WillByDefault([](Id id) { return location_row(id); });
        ON_CALL(*materials, get_material(_)).WillByDefault([](Id id) { return material_row(id); });
        // Keeps what the service sent to the store, and answers with a movement that copies just a
        // few fields, so the resulting stock is not meaningful here.
        ON_CALL(*stock, add_movement(_)).WillByDefault([this](const NewMovement& row) {
            recorded.push_back(row);
            Movement movement;
            movement.material_id = row.material_id;
            movement.movement_type = row.movement_type;
            movement.delta = row.delta;
            movement.location_id = row.location_id;
            return movement;
        });
        // A store whose total is the article's stock as read: it records the adjustment to the target.
        ON_CALL(*stock, adjust_to_target(_)).WillByDefault([this](const StockTarget& target) {
            // With a stock of 10 and a target of 4 this gives -6. A movement is returned even for
            // a difference of 0, so a missing one proves that the service did not call the store.
            const double delta = target.quantity - materials->get_material(target.material_id).stock;
            // It goes through the mocked add_movement, so adjustments end up in the same record as
            // entries and exits.
            return std::optional<Movement>(stock->add_movement({.material_id = target.material_id,
                                                                .movement_type = MovementType::Adjustment,
                                                                .delta = delta,
                                                                .reference = target.reference,
                                                                .notes = target.notes,
                                                                .location_id = target.location_id}));
        });
    }

    // Call it before the action under test: the expectations must be in place when the service
    // runs. A write would then fail the test even if the right message came out.
    void forbid_writes() {
        EXPECT_CALL(*materials, create_material(_)).Times(0);
        EXPECT_CALL(*materials, update_material(_, _)).Times(0);
        EXPECT_CALL(*materials, delete_material(_)).Times(0);
        EXPECT_CALL(*stock, add_movement(_)).Times(0);
        EXPECT_CALL(*stock, adjust_to_target(_)).Times(0);
    }

    // NiceMock lets calls without an expectation pass quietly, so a test states only the calls it
    // cares about.
    std::shared_ptr<NiceMock<testing::MockCatalogRepository>> catalog =
        std::make_shared<NiceMock<testing::MockCatalogRepository>>();
    std::shared_ptr<NiceMock<testing::MockLocationRepository>> locations =
        std::make_shared<NiceMock<testing::MockLocationRepository>>();
    std::shared_ptr<NiceMock<testing::MockMaterialRepository>> materials =
        std::make_shared<NiceMock<testing::MockMaterialRepository>>();
    std::shared_ptr<NiceMock<testing::MockStockRepository>> stock =
        std::make_shared<NiceMock<testing::MockStockRepository>>();
    // Declared after the four mocks, since members are initialised in this order and the service
    // receives the finished pointers.
    InventoryService service{catalog, locations, materials, stock};
    // Movements sent to the mocked store, in order; a loop over several cases has to clear it
    // between them.
    std::vector<NewMovement> recorded;
};

// A starting point that passes the checks, so a test can spoil one field and know where the
// refusal comes from.
MaterialFields valid_fields() {
    return {.sku = QStringLiteral("MAT-000001"), .name = QStringLiteral("Tornillo M6"), .unit_id = PIECES};
}

// ---- article fields ----

struct ArticleField {
    // Also becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* label;
    // Largest number of characters accepted after trimming.
    int limit;
    QString phrase;  // empty for optional fields
    // Writes the text into the one field this row is about.
    std::function<void(MaterialFields&, const QString&)> set;
};

// Failure messages name the row, not its bytes.
void PrintTo(const ArticleField& c, std::ostream* os) {
    *os << c.label;
}

// The code and the name carry a phrase because they are mandatory and named in their messages; the
// others share a general message that gives only the limit.
std::vector<ArticleField> article_fields() {
    return {
        {"sku", 80, QStringLiteral("El código"), [](MaterialFields& f, const QString& v) { f.sku = v; }},
        {"name", 180, QStringLiteral("El nombre del material"),
         [](MaterialFields& f, const QString& v) { f.name = v; }},
        {"description", 4000, {}, [](MaterialFields& f, const QString& v) { f.description = v; }},
        {"brand", 160, {}, [](MaterialFields& f, const QString& v) { f.brand = v; }},
        {"manufacturer_reference",
         160,
         {},
         [](MaterialFields& f, const QString& v) { f.manufacturer_reference = v; }},
        {"barcode", 120, {}, [](MaterialFields& f, const QString& v) { f.barcode = v; }},
        {"notes", 4000, {}, [](MaterialFields& f, const QString& v) { f.notes = v; }},
    };
}

class ArticleFieldLimits : public InventoryServiceChecks,
                           public ::testing::WithParamInterface<ArticleField> {};

// Each row runs three texts through both creating and updating: one at the limit, one beyond it
// and a blank one.
TEST_P(ArticleFieldLimits, CreateAndUpdateShareLimitsAndMessages) {
    const ArticleField& field = GetParam();
    // "ü" takes two bytes in UTF-8, so the test would fail if bytes were counted: 80 of them are
    // 80 characters but 160 bytes.
    const QString at_limit = QStringLiteral("ü").repeated(field.limit);
    // For the code this gives "El código no puede superar 80 caracteres."; for an optional field
    // the sentence names only the limit.
    const QString expected_long =
        field.phrase.isEmpty()
            ? QStringLiteral("El valor no puede superar %1 caracteres.").arg(field.limit)
            : QStringLiteral("%1 no puede superar %2 caracteres.").arg(field.phrase).arg(field.limit);
    // An empty string means that no error is expected, because an optional field may be left
    // blank.
    const QString expected_blank = field.phrase.isEmpty() ? QString() : field.phrase + " es obligatorio.";

    auto create = [&](const QString& value) {
        MaterialFields fields = valid_fields();
        field.set(fields, value);
        return error_message<ValidationError>([&] { service.create_material(fields); });
    };
    auto update = [&](const QString& value) {
        MaterialFields fields = valid_fields();
        field.set(fields, value);
        // An update takes a whole article and not the fields struct, so each text is copied over;
        // a field forgotten here would leave its row without effect.
        Material article = material_row(ARTICLE);
        article.sku = fields.sku;
        article.name = fields.name;
        article.description = fields.description;
        article.brand = fields.brand;
        article.manufacturer_reference = fields.manufacturer_reference;
        article.barcode = fields.barcode;
        article.notes = fields.notes;
        return error_message<ValidationError>([&] { service.update_material(article); });
    };
    // The two lambdas have different types, so both are wrapped in std::function to share one
    // loop.
    for (const auto& run :
         {std::function<QString(const QString&)>(create), std::function<QString(const QString&)>(update)}) {
        // The blanks around the text would push it over the limit if the length were measured
        // before trimming.
        EXPECT_EQ(run(QStringLiteral("  ") + at_limit + "\n"), QString());
        // One character too many, with nothing to trim.
        EXPECT_EQ(run(at_limit + "x"), expected_long);
        // A tab and blanks count as empty: refused for the code and the name, accepted for the
        // rest.
        EXPECT_EQ(run(QStringLiteral(" \t ")), expected_blank);
    }
}

// Makes a separate test of each row and names it after the label.
INSTANTIATE_TEST_SUITE_P(Fields, ArticleFieldLimits, ::testing::ValuesIn(article_fields()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InventoryServiceChecks, ArticleTextIsTrimmedAndABlankBarcodeIsAbsent) {
    // A barcode made of blanks must reach the repository as no value and not as an empty text.
    EXPECT_CALL(*materials, create_material(::testing::AllOf(
                                ::testing::Field(&MaterialFields::sku, QStringLiteral("abc-1")),
                                ::testing::Field(&MaterialFields::name, QStringLiteral("Brida")),
                                ::testing::Field(&MaterialFields::barcode, std::optional<QString>()))));
    MaterialFields fields = valid_fields();
    fields.sku = QStringLiteral(" abc-1 ");  // letter case is kept
    fields.name = QStringLiteral("Brida ");
    fields.barcode = QStringLiteral("   ");
    service.create_material(fields);
}

// One set of changes to valid fields, with the message of the check that must stop it.
struct OrderCase {
    const char* label;
    // Spoils the fields in place; the test hands it a fresh valid set each time.
    std::function<void(MaterialFields&)> change;
    QString message;
};

// Failure messages name the row, not its bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.label;
}

// Each row breaks two or more rules; the message shows which check runs first.
std::vector<OrderCase> create_order_cases() {
    // Names the unit of the valid fields, which does not take decimals.
    const QString unit_decimals = QStringLiteral("La unidad 'Pieza' no admite cantidades decimales.");
    return {
        {"minimum_before_missing_unit",
         [](MaterialFields& f) {
             // If the unit were read first, id 99 would give the missing unit message.
             f.minimum_stock = -1;
             f.unit_id = 99;
         },
         QStringLiteral("El stock mínimo debe ser un número mayor o igual que cero.")},
        {"minimum_not_a_number", [](MaterialFields& f) { f.minimum_stock = std::nan(""); },
         QStringLiteral("El stock mínimo debe ser un número mayor o igual que cero.")},
        {"missing_unit_before_fractional_minimum",
         [](MaterialFields& f) {
             // Whether 2.5 is acceptable depends on the unit, so the unit has to be read before
             // the fraction is judged.
             f.unit_id = 99;
             f.minimum_stock = 2.5;
         },
         QStringLiteral("La unidad indicada no existe.")},
        {"inactive_unit_before_inactive_category",
         [](MaterialFields& f) {
             // Ids 3, 4 and 5 stand for an inactive unit, category and location, which the test
             // sets up before calling the service.
             f.unit_id = 3;
             f.category_id = 4;
         },
         QStringLiteral("No se puede asignar una unidad inactiva a un material activo.")},
        {"inactive_category_before_inactive_location",
         [](MaterialFields& f) {
             f.category_id = 4;
             f.location_id = 5;
         },
         QStringLiteral("No se puede asignar una categoría inactiva a un material activo.")},
        {"inactive_location",
         [](MaterialFields& f) {
             // The fractional minimum is wrong as well, so this also places the location check
             // before the unit's decimals.
             f.location_id = 5;
             f.minimum_stock = 2.5;
         },
         QStringLiteral("No se puede asignar una ubicación inactiva a un material activo.")},
        {"fractional_minimum_before_text",
         [](MaterialFields& f) {
             // An empty code is reported only after the numbers have passed.
             f.minimum_stock = 2.5;
             f.sku = "";
         },
         unit_decimals},
        {"sku_before_name",
         [](MaterialFields& f) {
             f.sku = "";
             f.name = "";
         },
         QStringLiteral("El código es obligatorio.")},
        {"name_before_description",
         [](MaterialFields& f) {
             // The description is one character over its limit of 4000, but the missing name is
             // reported.
             f.name = "";
             f.description = QStringLiteral("d").repeated(4001);
         },
         QStringLiteral("El nombre del material es obligatorio.")},
        {"brand_before_barcode",
         [](MaterialFields& f) {
             // The shared message gives only the limit, so 160 rather than 120 is what points to
             // the brand.
             f.brand = QStringLiteral("b").repeated(161);
             f.barcode = QStringLiteral("1").repeated(121);
         },
         QStringLiteral("El valor no puede superar 160 caracteres.")},
        {"barcode_before_notes",
         [](MaterialFields& f) {
             // Likewise, 120 rather than 4000 shows that the barcode was checked before the notes.
             f.barcode = QStringLiteral("1").repeated(121);
             f.notes = QStringLiteral("n").repeated(4001);
         },
         QStringLiteral("El valor no puede superar 120 caracteres.")},
    };
}

// Combines the mocked service with one row of the table above.
class CreateMaterialOrder : public InventoryServiceChecks, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CreateMaterialOrder, FirstFailingCheckWins) {
    // Replaces the answer for these three ids only; the unit of the valid fields still comes from
    // the fixture.
    ON_CALL(*catalog, get_unit(3)).WillByDefault(Return(unit_row(3, false, false)));
    ON_CALL(*catalog, get_category(4)).WillByDefault(Return(category_row(4, false)));
    ON_CALL(*locations, get_location(5)).WillByDefault(Return(location_row(5, false)));
    forbid_writes();
    MaterialFields fields = valid_fields();
    GetParam().change(fields);
    // Caught as InventoryError because the rows end in different kinds of error: invalid values,
    // missing records and conflicts.
    EXPECT_EQ(error_message<InventoryError>([&] { service.create_material(fields); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateMaterialOrder, ::testing::ValuesIn(create_order_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// An article that is switched off can still be saved with an inactive unit, category and location;
// the rule applies only to active articles.
TEST_F(InventoryServiceChecks, InactiveArticleMayReferToInactiveMasterData) {
    ON_CALL(*catalog, get_unit(3)).WillByDefault(Return(unit_row(3, false, false)));
    ON_CALL(*catalog, get_category(4)).WillByDefault(Return(category_row(4, false)));
    ON_CALL(*locations, get_location(5)).WillByDefault(Return(location_row(5, false)));
    // The unit, the location and the category are all inactive, so one article covers the three
    // cases.
    Material article = material_row(ARTICLE, 0.0, 3, 5);
    article.category_id = 4;
    article.active = false;
    // Stated before the call: one write is expected, and it must carry the inactive state.
    EXPECT_CALL(*materials, update_material(ARTICLE, ::testing::Field(&MaterialUpdate::active, false)));
    service.update_material(article);

    // Switching the same article back on brings the rule into force, and the unit is the first of
    // the three to be reported.
    article.active = true;
    EXPECT_EQ(error_message<ConflictError>([&] { service.update_material(article); }),
              QStringLiteral("No se puede asignar una unidad inactiva a un material activo."));
}

// The stock is already there, so a new unit is accepted only if it can express that stock.
TEST_F(InventoryServiceChecks, ChangingTheUnitRequiresTheCurrentStockToFitIt) {
    struct Row {
        double stock;
        Id from;
        Id to;
        bool accepted;
    };
    // 2.5 litres cannot become pieces and 3.0 can. 3.0000000004 counts as whole, being within the
    // tolerance of 1e-9. Moving to a unit with decimals, or keeping the same one, is accepted.
    for (const Row& row : {Row{2.5, LITRES, PIECES, false}, Row{3.0, LITRES, PIECES, true},
                           Row{3.0000000004, LITRES, PIECES, true}, Row{2.5, PIECES, LITRES, true},
                           Row{2.5, LITRES, LITRES, true}}) {
        // The stored article and the one sent in hold the same stock, so the unit is the only
        // difference.
        ON_CALL(*materials, get_material(ARTICLE))
            .WillByDefault(Return(material_row(ARTICLE, row.stock, row.from)));
        Material changed = material_row(ARTICLE, row.stock, row.to);
        EXPECT_EQ(
            error_message<ValidationError>([&] { service.update_material(changed); }),
            row.accepted ? QString() : QStringLiteral("La unidad 'Pieza' no admite cantidades decimales."))
            << row.stock << " " << row.from << "->" << row.to;
    }
}

TEST_F(InventoryServiceChecks, UpdateReadsTheArticleFirstAndWritesEveryField) {
    // Article 77 does not exist, and it is also given a negative minimum below. The missing
    // article must be reported, which places the read before the checks.
    ON_CALL(*materials, get_material(77)).WillByDefault([](Id) -> Material {
        throw NotFoundError(QStringLiteral("El material indicado no existe."));
    });
    Material missing = material_row(77);
    missing.minimum_stock = -1;
    EXPECT_EQ(error_message<NotFoundError>([&] { service.update_material(missing); }),
              QStringLiteral("El material indicado no existe."));

    // Uses a different value for each reference so that a mix-up between category, location and
    // unit would show.
    Material article = material_row(ARTICLE, 0.0, LITRES, 5);
    article.category_id = 4;
    article.brand = QStringLiteral("Würth ");
    article.barcode = QStringLiteral("8412345678905");
    article.minimum_stock = 1.5;
    article.active = false;
    // The state sits beside the fields in the update, so it needs a matcher of its own; the brand
    // is expected without its trailing blank.
    EXPECT_CALL(
        *materials,
        update_material(
            ARTICLE,
            ::testing::AllOf(
                ::testing::Field(&MaterialUpdate::active, false),
                ::testing::Field(
                    &MaterialUpdate::fields,
                    ::testing::AllOf(::testing::Field(&MaterialFields::category_id, std::optional<Id>(4)),
                                     ::testing::Field(&MaterialFields::location_id, std::optional<Id>(5)),
                                     ::testing::Field(&MaterialFields::unit_id, LITRES),
                                     ::testing::Field(&MaterialFields::brand, QStringLiteral("Würth")),
                                     ::testing::Field(&MaterialFields::minimum_stock, 1.5))))));
    service.update_material(article);
}

// ---- movements ----

using MovementCall = std::function<void(InventoryService&, Id, double, const MovementDetails&)>;

// Holds what differs between an entry and an exit, so that the same checks can run on both.
struct MovementKind {
    const char* label;
    MovementCall call;
    MovementType type;
    // 1 for an entry and -1 for an exit: quantities are given as positive numbers and the stored
    // delta carries the direction.
    double sign;
    // Start of the quantity message, to which the test adds the rest.
    QString quantity_phrase;
    QString inactive_article;
    QString inactive_location;
};

// Failure messages name the row, not its bytes.
void PrintTo(const MovementKind& c, std::ostream* os) {
    *os << c.label;
}

// Both kinds refuse an inactive article with the same words but an inactive location with
// different ones.
std::vector<MovementKind> movement_kinds() {
    return {
        {"entry",
         [](InventoryService& s, Id id, double q, const MovementDetails& d) { s.register_entry(id, q, d); },
         MovementType::Entry, 1.0, QStringLiteral("La cantidad de entrada"),
         QStringLiteral("No se pueden registrar movimientos en un material inactivo."),
         QStringLiteral("No se puede registrar stock en una ubicación inactiva.")},
        {"exit",
         [](InventoryService& s, Id id, double q, const MovementDetails& d) { s.register_exit(id, q, d); },
         MovementType::Exit, -1.0, QStringLiteral("La cantidad de salida"),
         QStringLiteral("No se pueden registrar movimientos en un material inactivo."),
         QStringLiteral("No se puede retirar stock de una ubicación inactiva.")},
    };
}

// Runs each of the tests below once for an entry and once for an exit.
class MovementChecks : public InventoryServiceChecks, public ::testing::WithParamInterface<MovementKind> {};

// Only the last row is accepted, and the size of the record afterwards shows that the others wrote
// nothing.
TEST_P(MovementChecks, QuantityMustBePositiveAndFitTheUnit) {
    const MovementKind& kind = GetParam();
    const QString positive = kind.quantity_phrase + " debe ser un número mayor que cero.";
    struct Row {
        double quantity;
        QString message;
    };
    // NaN and infinity get the same message as zero. The row with 1e-10 shows that rounding to
    // whole pieces comes before the check for more than zero.
    const Row rows[] = {
        {0.0, positive},
        {-2.0, positive},
        {std::nan(""), positive},
        {INFINITY, positive},
        {2.5, QStringLiteral("La unidad 'Pieza' no admite cantidades decimales.")},
        {1e-10, positive},  // whole within 1e-9 means zero pieces
        {2.0, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(error_message<ValidationError>([&] { kind.call(service, ARTICLE, row.quantity, {}); }),
                  row.message)
            << row.quantity;
    }
    // Stops here if the count is wrong, so the first element is not read from an empty list.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].movement_type, kind.type);
    // An entry of 2 is stored as 2 and an exit of 2 as -2.
    EXPECT_EQ(recorded[0].delta, kind.sign * 2.0);
}

// Each call breaks the rule under test and, in the first three, a later one too, so the message
// shows the order: article, quantity, location, then texts.
TEST_P(MovementChecks, ChecksRunInOrderAndNothingIsWrittenOnFailure) {
    const MovementKind& kind = GetParam();
    forbid_writes();
    // Article 10 is inactive, while article 11 is active but has an inactive usual location.
    Material inactive = material_row(ARTICLE);
    inactive.active = false;
    ON_CALL(*materials, get_material(ARTICLE)).WillByDefault(Return(inactive));
    // The inactive state has to be on the article itself, because the service takes it from there
    // for the usual location.
    ON_CALL(*materials, get_material(11))
        .WillByDefault(Return(at_inactive_location(material_row(11, 0.0, PIECES, 5))));
    ON_CALL(*locations, get_location(5)).WillByDefault(Return(location_row(5, false)));
    // One character over the limit of 160 for references.
    const MovementDetails long_reference{.reference = QStringLiteral("r").repeated(161)};

    // Inactive article before the quantity.
    EXPECT_EQ(error_message<ConflictError>([&] { kind.call(service, ARTICLE, -1.0, {}); }),
              kind.inactive_article);
    // Quantity before the location (the usual location 5 is inactive).
    EXPECT_EQ(error_message<ValidationError>([&] { kind.call(service, 11, 0.0, long_reference); }),
              kind.quantity_phrase + " debe ser un número mayor que cero.");
    // The usual location is checked when none is given, before the reference.
    EXPECT_EQ(error_message<ConflictError>([&] { kind.call(service, 11, 1.0, long_reference); }),
              kind.inactive_location);
    // A given location replaces the usual one.
    EXPECT_EQ(error_message<ValidationError>([&] {
                  // Location 6 gets the fixture's active answer, so the check of the location
                  // passes and the reference is reached.
                  kind.call(service, 11, 1.0,
                            {.reference = QStringLiteral("r").repeated(161), .location_id = 6});
              }),
              QStringLiteral("El valor no puede superar 160 caracteres."));
    EXPECT_EQ(error_message<ValidationError>([&] {
                  // Notes have a limit of their own, 2000, and are tried here with a valid
                  // reference.
                  kind.call(service, 11, 1.0,
                            {.notes = QStringLiteral("n").repeated(2001), .location_id = 6});
              }),
              QStringLiteral("El valor no puede superar 2000 caracteres."));
}

// Article 11 has usual location 5 and article 12 has none, which covers the three possible
// outcomes.
TEST_P(MovementChecks, LocationIsTheGivenOneElseTheUsualOneElseNone) {
    const MovementKind& kind = GetParam();
    ON_CALL(*materials, get_material(11)).WillByDefault(Return(material_row(11, 10.0, PIECES, 5)));
    ON_CALL(*materials, get_material(12)).WillByDefault(Return(material_row(12, 10.0, PIECES)));
    // The article read says whether its usual location is active; only another location is read.
    EXPECT_CALL(*locations, get_location(5)).Times(0);
    // Exactly one lookup, for the call that names location 6; the other two calls must not add
    // any.
    EXPECT_CALL(*locations, get_location(6)).Times(1);
    // The location given in the call wins over the usual one, 5.
    kind.call(service, 11, 1.0, {.location_id = 6});
    // No location is given, so 5 is used; the texts are sent with blanks to see them trimmed.
    kind.call(service, 11, 1.0,
              {.reference = QStringLiteral(" albarán 7 "), .notes = QStringLiteral(" ok ")});
    // With neither a given nor a usual location, the movement is recorded without one.
    kind.call(service, 12, 1.0, {});
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].location_id, std::optional<Id>(6));
    EXPECT_EQ(recorded[1].location_id, std::optional<Id>(5));
    EXPECT_EQ(recorded[1].reference, QStringLiteral("albarán 7"));
    EXPECT_EQ(recorded[1].notes, QStringLiteral("ok"));
    EXPECT_EQ(recorded[2].location_id, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovementChecks, ::testing::ValuesIn(movement_kinds()),
                         [](const auto& info) { return std::string(info.param.label); });

// The caller gives the total wanted and the service works out whether anything has to be recorded:
// from 10 to 4 the movement is -6, from 4 to 10 it is 6.
TEST_F(InventoryServiceChecks, SetStockRecordsTheDifferenceToTheTotal) {
    struct Row {
        double stock;
        double target;
        Id unit;
        std::optional<double> delta;  // absent: nothing recorded
    };
    // The rows without a delta are already at the target within the tolerance. 0.1 + 0.2 is not
    // exactly 0.3 in binary, and 1e-10 is as good as zero, so neither may produce a tiny
    // adjustment.
    const Row rows[] = {
        {10.0, 4.0, PIECES, -6.0},
        {4.0, 10.0, PIECES, 6.0},
        {4.0, 4.0, PIECES, std::nullopt},
        {0.1 + 0.2, 0.3, LITRES, std::nullopt},
        {3.0, 3.0000000004, PIECES, std::nullopt},
        {2.5, 0.0, LITRES, -2.5},
        {0.0, 1e-10, LITRES, std::nullopt},
    };
    for (const Row& row : rows) {
        // The record lives as long as the test, so it is emptied before each row to count that row
        // alone.
        recorded.clear();
        // Each row replaces the answer for the article with its own stock and unit.
        ON_CALL(*materials, get_material(ARTICLE))
            .WillByDefault(Return(material_row(ARTICLE, row.stock, row.unit)));
        const std::optional<Movement> result = service.set_stock(ARTICLE, row.target);
        EXPECT_EQ(result.has_value(), row.delta.has_value()) << row.stock << " -> " << row.target;
        // Stops on a wrong count, since the lines below read the first element.
        ASSERT_EQ(recorded.size(), row.delta ? 1u : 0u);
        if (row.delta) {
            EXPECT_EQ(recorded[0].movement_type, MovementType::Adjustment);
            // Compared with a small margin because the delta comes from a subtraction of doubles.
            EXPECT_NEAR(recorded[0].delta, *row.delta, 1e-12);
            // The article has no usual location and the call names none, so the adjustment belongs
            // to none.
            EXPECT_EQ(recorded[0].location_id, std::nullopt);
        }
    }
}

// The order is article, target, unit, then whether there is anything to change; location and texts
// come last.
TEST_F(InventoryServiceChecks, SetStockChecksRunInOrder) {
    Material inactive = material_row(ARTICLE);
    inactive.active = false;
    ON_CALL(*materials, get_material(ARTICLE)).WillByDefault(Return(inactive));
    ON_CALL(*materials, get_material(11))
        .WillByDefault(Return(at_inactive_location(material_row(11, 4.0, PIECES, 5))));
    ON_CALL(*locations, get_location(5)).WillByDefault(Return(location_row(5, false)));
    // Breaks two late rules at once, so the earlier refusals show that neither has been reached
    // yet.
    const MovementDetails bad_details{.reference = QStringLiteral("r").repeated(161), .location_id = 5};

    // The target of -1 is wrong too, but the inactive article is reported.
    EXPECT_EQ(error_message<ConflictError>([&] { service.set_stock(ARTICLE, -1.0); }),
              QStringLiteral("No se puede ajustar el stock de un material inactivo."));
    EXPECT_EQ(error_message<ValidationError>([&] { service.set_stock(11, -1.0, bad_details); }),
              QStringLiteral("El stock objetivo debe ser un número mayor o igual que cero."));
    EXPECT_EQ(error_message<ValidationError>([&] { service.set_stock(11, std::nan(""), bad_details); }),
              QStringLiteral("El stock objetivo debe ser un número mayor o igual que cero."));
    // Not negative, so the target passes the first check and fails on the unit that counts whole
    // pieces.
    EXPECT_EQ(error_message<ValidationError>([&] { service.set_stock(11, 4.5, bad_details); }),
              QStringLiteral("La unidad 'Pieza' no admite cantidades decimales."));
    // No change needed: neither the inactive location nor the long reference is looked at.
    EXPECT_CALL(*locations, get_location(_)).Times(0);
    // The stock is already 4, so the call returns without a movement and without looking at the
    // details.
    EXPECT_EQ(service.set_stock(11, 4.0, bad_details), std::nullopt);
    ::testing::Mock::VerifyAndClearExpectations(locations.get());
    // The usual location is checked when there is something to record, before the reference.
    EXPECT_EQ(error_message<ConflictError>([&] { service.set_stock(11, 2.0, bad_details); }),
              QStringLiteral("No se puede ajustar stock en una ubicación inactiva."));
    // Location 6 is active by the fixture's default, which clearing the expectations left in
    // place, so the check of the notes is reached.
    EXPECT_EQ(error_message<ValidationError>([&] {
                  service.set_stock(11, 2.0, {.notes = QStringLiteral("n").repeated(2001), .location_id = 6});
              }),
              QStringLiteral("El valor no puede superar 2000 caracteres."));
    // Covers the whole test: neither the refusals nor the call without a change sent anything to
    // the store.
    EXPECT_TRUE(recorded.empty());
}

// A list of targets is checked in full before a single call to the store, so a bad one late in the
// list cannot leave the earlier ones applied.
TEST_F(InventoryServiceChecks, SetStocksChecksEveryTargetBeforeItsOneWrite) {
    // The articles are read together, on one connection.
    EXPECT_CALL(*materials, get_material(_)).Times(0);
    // Article 10 has a stock of 4 and the others 2; article 12 is inactive. The rows are returned
    // in the order of the ids asked for.
    ON_CALL(*materials, get_materials(_)).WillByDefault([](const std::vector<Id>& ids) {
        std::vector<Material> found;
        for (const Id id : ids) {
            found.push_back(id == ARTICLE ? material_row(ARTICLE, 4.0, PIECES)
                                          : material_row(id, 2.0, PIECES));
            found.back().active = id != 12;
        }
        return found;
    });

    // A refused target anywhere in the list: nothing reaches the store.
    EXPECT_CALL(*stock, adjust_to_targets(_)).Times(0);
    // The first target is valid and would change the stock from 4 to 6, so a write made along the
    // way would be caught.
    EXPECT_EQ(error_message<ConflictError>([&] {
                  service.set_stocks({{ARTICLE, 6.0}, {12, 1.0}});
              }),
              QStringLiteral("No se puede ajustar el stock de un material inactivo."));
    // The same arrangement with a fraction for a unit that counts whole pieces.
    EXPECT_EQ(error_message<ValidationError>([&] {
                  service.set_stocks({{ARTICLE, 6.0}, {11, 1.5}});
              }),
              QStringLiteral("La unidad 'Pieza' no admite cantidades decimales."));
    ::testing::Mock::VerifyAndClearExpectations(stock.get());

    // Targets already met are left out; the rest go to the store together, with the caller's details.
    std::vector<StockTarget> written;
    // Keeps the targets for the checks below and returns their number, which the service is
    // expected to pass on.
    EXPECT_CALL(*stock, adjust_to_targets(_)).WillOnce([&](const std::vector<StockTarget>& targets) {
        written = targets;
        return targets.size();
    });
    // Article 11 is listed twice. Its target of 2 equals its stock and is left out, while its
    // target of 0 is kept, so two of the three targets are written.
    EXPECT_EQ(service.set_stocks({{ARTICLE, 6.0}, {11, 2.0}, {11, 0.0}},
                                 {.reference = QStringLiteral("IMPORTACION")}),
              2u);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].material_id, ARTICLE);
    EXPECT_EQ(written[0].quantity, 6.0);
    EXPECT_EQ(written[1].material_id, 11);
    EXPECT_EQ(written[1].quantity, 0.0);
    // The details are given once for the whole call and must be present in the targets that are
    // written.
    EXPECT_EQ(written[1].reference, QStringLiteral("IMPORTACION"));
}

// Both the limit and the article are wrong in the first calls, and the limit must be the one
// reported.
TEST_F(InventoryServiceChecks, MovementListLimitIsCheckedBeforeTheArticle) {
    ON_CALL(*materials, get_material(77)).WillByDefault([](Id) -> Material {
        throw NotFoundError(QStringLiteral("El material indicado no existe."));
    });
    const QString limit_message = QStringLiteral("El límite de movimientos debe estar entre 1 y 5000.");
    // Just below the range, a negative number, and just above the range.
    for (int limit : {0, -1, 5001}) {
        EXPECT_EQ(error_message<ValidationError>(
                      [&] { service.list_movements({.material_id = 77, .limit = limit}); }),
                  limit_message)
            << limit;
    }
    // 5000 is still accepted, so this call gets as far as the missing article.
    EXPECT_EQ(
        error_message<NotFoundError>([&] { service.list_movements({.material_id = 77, .limit = 5000}); }),
        QStringLiteral("El material indicado no existe."));
    // Without arguments the list covers all articles and stops at 200.
    EXPECT_CALL(*stock, list_movements(std::optional<Id>(), 200));
    EXPECT_CALL(*stock, list_movements(std::optional<Id>(ARTICLE), 1));
    service.list_movements();
    service.list_movements({.material_id = ARTICLE, .limit = 1});
}

TEST_F(InventoryServiceChecks, SearchTextIsTrimmedBeforeListing) {
    // The blanks around the text go, and the flag for inactive articles must pass through
    // unchanged.
    EXPECT_CALL(*materials, list_materials(::testing::AllOf(
                                ::testing::Field(&MaterialQuery::search, QStringLiteral("tornillo")),
                                ::testing::Field(&MaterialQuery::include_inactive, true))));
    service.list_materials({.search = QStringLiteral("  tornillo "), .include_inactive = true});
}

}  // namespace
}  // namespace almacenario

// ---- on the real stores ----

namespace almacenario {
namespace {

// Runs the service on real stores in a temporary database, for results that depend on stored data:
// balances by location, running stock and writes that are undone.
class InventoryServiceOnDatabase : public ::testing::Test {
protected:
    InventoryServiceOnDatabase() {
        // The hall must exist before the shelves, which take its id as their parent; a shelf's
        // path then reads "Nave > Estante 1".
        hall = services.catalog.create_location({.name = QStringLiteral("Nave")});
        shelf = services.catalog.create_location({.parent_id = hall.id, .name = QStringLiteral("Estante 1")});
        other_shelf =
            services.catalog.create_location({.parent_id = hall.id, .name = QStringLiteral("Estante 2")});
        litre = services.catalog.create_unit({.name = QStringLiteral("Litro"), .allow_decimals = true});
    }

    // Uses the code as the name too. Unit 1 is already there in a new database; it is called
    // "Unidad" and takes whole numbers only.
    Material article(const QString& sku, std::optional<Id> location_id = {}, Id unit_id = 1) {
        return inventory.create_material(
            {.sku = sku, .name = sku, .unit_id = unit_id, .location_id = location_id});
    }

    testing::SqliteServices services;
    // A shorter name for the service above, so it has to be declared after the object it refers
    // to.
    InventoryService& inventory = services.inventory;
    Location hall;
    Location shelf;
    Location other_shelf;
    Unit litre;
};

// Stock is kept both as a total and by location, and a movement without a location counts at the
// article's usual one.
TEST_F(InventoryServiceOnDatabase, MovementsGoToTheUsualLocationWhenNoneIsGiven) {
    const Material screw = article(QStringLiteral("TOR-1"), shelf.id);
    const Movement entry = inventory.register_entry(screw.id, 8.0, {.reference = QStringLiteral(" alb-1 ")});
    EXPECT_EQ(entry.location_id, std::optional<Id>(shelf.id));
    EXPECT_EQ(entry.location_path, std::optional<QString>(QStringLiteral("Nave > Estante 1")));
    EXPECT_EQ(entry.reference, QStringLiteral("alb-1"));
    EXPECT_DOUBLE_EQ(entry.resulting_stock, 8.0);
    EXPECT_DOUBLE_EQ(services.location_balance(screw.id, shelf.id), 8.0);

    // The other shelf gets 2, which makes a total of 10 while the usual shelf stays at 8.
    inventory.register_entry(screw.id, 2.0, {.location_id = other_shelf.id});
    EXPECT_DOUBLE_EQ(services.location_balance(screw.id, other_shelf.id), 2.0);
    EXPECT_DOUBLE_EQ(inventory.get_material(screw.id).stock, 10.0);

    // Within the total but beyond the usual shelf's balance.
    EXPECT_EQ(error_message<InsufficientStockError>([&] { inventory.register_exit(screw.id, 9.0); }),
              QStringLiteral("La ubicación seleccionada no tiene stock suficiente."));
    // Just the two entries: the refused exit left no movement behind.
    EXPECT_EQ(services.movement_count(), 2);

    // An article without a location is limited by its total alone, with a different message: 1
    // minus 2 would be negative.
    const Material loose = article(QStringLiteral("TOR-2"));
    EXPECT_EQ(inventory.register_entry(loose.id, 1.0).location_id, std::nullopt);
    EXPECT_EQ(error_message<InsufficientStockError>([&] { inventory.register_exit(loose.id, 2.0); }),
              QStringLiteral("La salida solicitada dejaría el stock en negativo."));
    // Taking out exactly what is left is allowed and ends at 0.
    EXPECT_EQ(inventory.register_exit(loose.id, 1.0).resulting_stock, 0.0);
}

TEST_F(InventoryServiceOnDatabase, SetStockBringsTheTotalToTheTarget) {
    const Material loose = article(QStringLiteral("SIN-UBI"));
    inventory.register_entry(loose.id, 10.0);
    const std::optional<Movement> down = inventory.set_stock(loose.id, 4.0);
    // The lines below use the movement, so the test stops here if there is none.
    ASSERT_TRUE(down);
    EXPECT_EQ(down->movement_type, MovementType::Adjustment);
    // 4 wanted minus 10 in stock.
    EXPECT_DOUBLE_EQ(down->delta, -6.0);
    EXPECT_EQ(down->location_id, std::nullopt);
    const std::optional<Movement> up = inventory.set_stock(loose.id, 10.0);
    ASSERT_TRUE(up);
    EXPECT_DOUBLE_EQ(up->delta, 6.0);
    EXPECT_DOUBLE_EQ(inventory.get_material(loose.id).stock, 10.0);

    // The target is the total even at a location: that location's balance moves by the same delta.
    const Material placed = article(QStringLiteral("CON-UBI"), shelf.id);
    // 5 on the usual shelf and 3 on the other make a total of 8.
    inventory.register_entry(placed.id, 5.0);
    inventory.register_entry(placed.id, 3.0, {.location_id = other_shelf.id});
    const std::optional<Movement> adjusted =
        inventory.set_stock(placed.id, 6.0, {.location_id = other_shelf.id});
    ASSERT_TRUE(adjusted);
    // 6 wanted minus a total of 8 gives -2, which takes the other shelf from 3 to 1 and leaves the
    // usual one at 5.
    EXPECT_DOUBLE_EQ(adjusted->delta, -2.0);
    EXPECT_DOUBLE_EQ(services.location_balance(placed.id, other_shelf.id), 1.0);
    EXPECT_DOUBLE_EQ(services.location_balance(placed.id, shelf.id), 5.0);
    // Going from 6 to 1 needs -5, but this shelf holds only 1. The target is possible for the
    // total and still refused for the location.
    EXPECT_EQ(error_message<InsufficientStockError>(
                  [&] { inventory.set_stock(placed.id, 1.0, {.location_id = other_shelf.id}); }),
              QStringLiteral("La ubicación seleccionada no tiene stock suficiente."));
    // The refused adjustment changed nothing.
    EXPECT_DOUBLE_EQ(inventory.get_material(placed.id).stock, 6.0);
}

TEST_F(InventoryServiceOnDatabase, SetStockToTheCurrentStockWritesNothingEvenAtAnInactiveLocation) {
    const Material placed = article(QStringLiteral("A-1"), shelf.id);
    inventory.register_entry(placed.id, 4.0);
    // The shelf is switched off through a copy, after the entry has been recorded on the usual
    // one.
    Location closed = other_shelf;
    closed.active = false;
    services.catalog.update_location(closed);
    const std::int64_t before = services.movement_count();
    // The stock is already 4, so there is nothing to record and the state of the location does not
    // matter.
    EXPECT_EQ(inventory.set_stock(placed.id, 4.0, {.location_id = other_shelf.id}), std::nullopt);
    EXPECT_EQ(services.movement_count(), before);
    // One piece fewer does need a movement, and now the inactive location stops it.
    EXPECT_EQ(error_message<ConflictError>(
                  [&] { inventory.set_stock(placed.id, 3.0, {.location_id = other_shelf.id}); }),
              QStringLiteral("No se puede ajustar stock en una ubicación inactiva."));
}

// Another writer changes the stock after the service has read the article and before it writes:
// the total still ends at the target, because the store works out the delta inside its own write.
TEST_F(InventoryServiceOnDatabase, SetStockMeetsTheTargetWhenAnotherWriterChangesTheStockMeanwhile) {
    struct Case {
        double target;
        std::optional<double> delta;  // absent: the other writer already brought it to the target
    };
    // The article starts at 10 and the other writer adds 5, so the store sees 15: the deltas are 4
    // - 15 = -11, none for 15, and 20 - 15 = 5. Working from the 10 read earlier would give -6, 5
    // and 10.
    for (const Case& c : {Case{4.0, -11.0}, Case{15.0, std::nullopt}, Case{20.0, 5.0}}) {
        // A new article for each case, with the target in its code so that the codes differ.
        const Material screw = article(QStringLiteral("TOR-%1").arg(c.target));
        inventory.register_entry(screw.id, 10.0);
        auto reads = std::make_shared<NiceMock<testing::MockMaterialRepository>>();
        // Reads the article first, then adds the other writer's movement, and returns the copy
        // from before it. The order is essential: reading afterwards would hand the service the
        // current stock.
        ON_CALL(*reads, get_material(_)).WillByDefault([&](Id id) {
            const Material read = services.material_store->get_material(id);
            services.temp.db().write([&](Connection& connection) {
                connection.execute(QStringLiteral("INSERT INTO movements (material_id, movement_type, delta)"
                                                  " VALUES (?, 'entrada', 5)"),
                                   id);
            });
            return read;
        });
        // Only the article reads are replaced; the write goes through the real stock store, where
        // the delta is worked out.
        InventoryService racing{services.catalog_store, services.location_store, reads, services.stock_store};

        const std::optional<Movement> adjusted = racing.set_stock(screw.id, c.target);
        ASSERT_EQ(adjusted.has_value(), c.delta.has_value()) << c.target;
        if (c.delta) {
            EXPECT_DOUBLE_EQ(adjusted->delta, *c.delta);
            EXPECT_DOUBLE_EQ(adjusted->resulting_stock, c.target);
        }
        // Read through the ordinary service, so it shows the stored total and not the outdated
        // copy.
        EXPECT_DOUBLE_EQ(inventory.get_material(screw.id).stock, c.target);
    }
}

// Values within 1e-9 of a whole number are stored as that number, so small errors cannot add up in
// the stock.
TEST_F(InventoryServiceOnDatabase, WholeUnitsStayWholeThroughTolerance) {
    const Material screw = article(QStringLiteral("TOR-1"));
    EXPECT_EQ(inventory.register_entry(screw.id, 2.0000000004).delta, 2.0);
    // Becomes 1, which together with the 2 above gives exactly 3; the comparison below allows no
    // margin.
    inventory.register_entry(screw.id, 0.9999999996);
    EXPECT_EQ(inventory.get_material(screw.id).stock, 3.0);
    EXPECT_EQ(error_message<ValidationError>([&] { inventory.register_entry(screw.id, 2.5); }),
              QStringLiteral("La unidad 'Unidad' no admite cantidades decimales."));
    // The store itself must find no fraction left in articles with this unit.
    EXPECT_FALSE(services.catalog_store->unit_has_fractional_stock(1));
}

TEST_F(InventoryServiceOnDatabase, QuantitiesAndBalancesStayWhereThousandthsAreExact) {
    // Uses the unit with decimals, so these refusals come from the size of the number and not from
    // a fraction.
    const Material oil = article(QStringLiteral("ACE-1"), {}, litre.id);
    struct Row {
        const char* label;
        std::function<void()> call;
        QString message;
    };
    // Quantities, targets and minimum stock share the upper bound of 999999999, each with its own
    // wording. The last row is at the other end: 0.0004 rounds to 0.000 and so counts as not above
    // zero.
    const std::vector<Row> rows = {
        {"entry 1e308", [&] { inventory.register_entry(oil.id, 1e308); },
         QStringLiteral("La cantidad de entrada no puede superar 999999999.")},
        {"entry DBL_MAX", [&] { inventory.register_entry(oil.id, std::numeric_limits<double>::max()); },
         QStringLiteral("La cantidad de entrada no puede superar 999999999.")},
        {"entry 1e17", [&] { inventory.register_entry(oil.id, 1e17); },
         QStringLiteral("La cantidad de entrada no puede superar 999999999.")},
        {"exit 1e308", [&] { inventory.register_exit(oil.id, 1e308); },
         QStringLiteral("La cantidad de salida no puede superar 999999999.")},
        {"target DBL_MAX", [&] { inventory.set_stock(oil.id, std::numeric_limits<double>::max()); },
         QStringLiteral("El stock objetivo no puede superar 999999999.")},
        {"minimum 1e17",
         [&] {
             // The article is new and uses a whole unit; 1e17 is whole, so only its size can be
             // refused.
             inventory.create_material({.sku = QStringLiteral("X"),
                                        .name = QStringLiteral("X"),
                                        .unit_id = 1,
                                        .minimum_stock = 1e17});
         },
         QStringLiteral("El stock mínimo no puede superar 999999999.")},
        {"below half a thousandth", [&] { inventory.register_entry(oil.id, 0.0004); },
         QStringLiteral("La cantidad de entrada debe ser un número mayor que cero.")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(error_message<ValidationError>(row.call), row.message) << row.label;
    }
    // Not one of the rows above recorded a movement.
    EXPECT_EQ(services.movement_count(), 0);

    // Quantities are rounded to thousandths, so 0.1236 is stored as 0.124.
    EXPECT_DOUBLE_EQ(inventory.register_entry(oil.id, 0.1236).delta, 0.124);
    // Fills the stock to the top of the range. An entry of 1 is then a valid quantity, but the
    // balance it would lead to is not.
    inventory.set_stock(oil.id, 999'999'999.0);
    EXPECT_EQ(error_message<ValidationError>([&] { inventory.register_entry(oil.id, 1.0); }),
              QStringLiteral("El stock resultante no puede superar 999999999."));
    // At the top of the range a thousandth still counts.
    inventory.register_exit(oil.id, 0.001);
    // An exact comparison: at this size a double can still tell neighbouring thousandths apart.
    EXPECT_EQ(inventory.get_material(oil.id).stock, 999'999'998.999);
}

// The limit of 200 applies to characters, so a text of two-byte letters may take 400 bytes.
TEST_F(InventoryServiceOnDatabase, SearchTextIsBoundedInCharactersBelowSqlitesPatternLimit) {
    article(QStringLiteral("ÑU-1"));
    // 200 two-byte characters are taken; a longer text never reaches SQLite's LIKE.
    EXPECT_NO_THROW(inventory.list_materials({.search = QStringLiteral("ñ").repeated(200)}));
    // 201 is the first length refused. 25,000 of these letters take 50,000 bytes, SQLite's default
    // limit for a LIKE pattern, and must get the same message and not an error from the database.
    for (const int length : {201, 25'000}) {
        EXPECT_EQ(error_message<ValidationError>(
                      [&] { inventory.list_materials({.search = QStringLiteral("ñ").repeated(length)}); }),
                  QStringLiteral("La búsqueda no puede superar 200 caracteres."))
            << length;
    }
    // The text finds the article only if the blanks around it are removed.
    EXPECT_EQ(inventory.list_materials({.search = QStringLiteral("  ÑU-1 ")}).size(), 1u);
}

// The same rule as with the mocks, here on a stock that comes from stored movements.
TEST_F(InventoryServiceOnDatabase, UnitChangeNeedsAStockThatFitsTheNewUnit) {
    const Material oil = article(QStringLiteral("ACE-1"), std::nullopt, litre.id);
    inventory.register_entry(oil.id, 2.5);
    // Starts from the stored article so that the unit is the only thing that changes.
    Material to_pieces = inventory.get_material(oil.id);
    to_pieces.unit_id = 1;
    EXPECT_EQ(error_message<ValidationError>([&] { inventory.update_material(to_pieces); }),
              QStringLiteral("La unidad 'Unidad' no admite cantidades decimales."));
    // 2.5 plus 0.5 makes 3, which fits a unit without decimals, so the same change is now
    // accepted.
    inventory.register_entry(oil.id, 0.5);
    to_pieces = inventory.get_material(oil.id);
    to_pieces.unit_id = 1;
    EXPECT_EQ(inventory.update_material(to_pieces).unit_id, 1);
}

// An update replaces the whole article, so the way to change one field is to read the article,
// change it and send everything back.
TEST_F(InventoryServiceOnDatabase, AnUpdateFromTheReadArticleKeepsEveryOtherField) {
    const Category tools = services.catalog.create_category({.name = QStringLiteral("Herramientas")});
    const Material drill = inventory.create_material({.sku = QStringLiteral("TAL-1"),
                                                      .name = QStringLiteral("Taladro"),
                                                      .category_id = tools.id,
                                                      .unit_id = 1,
                                                      .location_id = shelf.id,
                                                      .barcode = QStringLiteral("8412345678905"),
                                                      .minimum_stock = 2});
    // The article is switched off first, because an inactive state is easily lost if an update
    // falls back to a default.
    Material off = drill;
    off.active = false;
    inventory.update_material(off);

    // Reads the article again: the earlier copy, drill, is still marked active and would switch it
    // back on.
    Material renamed = inventory.get_material(drill.id);
    renamed.name = QStringLiteral("Taladro percutor");
    const Material stored = inventory.update_material(renamed);
    // Only the name was changed, so the state, category, location, barcode and minimum must be as
    // they were.
    EXPECT_FALSE(stored.active);
    EXPECT_EQ(stored.category_id, std::optional<Id>(tools.id));
    EXPECT_EQ(stored.location_id, std::optional<Id>(shelf.id));
    EXPECT_EQ(stored.barcode, std::optional<QString>(QStringLiteral("8412345678905")));
    EXPECT_DOUBLE_EQ(stored.minimum_stock, 2.0);
    // The inactive state is in force and not just shown: the article takes no movements.
    EXPECT_EQ(error_message<ConflictError>([&] { inventory.register_entry(drill.id, 1.0); }),
              QStringLiteral("No se pueden registrar movimientos en un material inactivo."));
}

// Each bad change is made once alone and once as the second item of a batch. Both must give the
// same message, and the batch must leave no new article. A valid batch of one new and one changed
// article follows.
TEST_F(InventoryServiceOnDatabase, ABatchIsCheckedLikeSingleChangesAndWrittenWholeOrNotAtAll) {
    // The only article before the batches, with a stock of 1.5 in a unit with decimals, so it
    // cannot move to a whole unit.
    const Material kept = article(QStringLiteral("KEEP-1"), shelf.id, litre.id);
    inventory.register_entry(kept.id, 1.5);
    // Created active and then switched off; its id is used by the row for an inactive unit.
    Unit box = services.catalog.create_unit({.name = QStringLiteral("Caja")});
    box.active = false;
    box = services.catalog.update_unit(box);

    // Returns the message of the refusal, or an empty text if the call goes through. Errors of
    // another kind are not caught and would fail the test.
    const auto failure = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const InventoryError& error) {
            return error.message();
        }
        return QString();
    };
    // Reads the stored article afresh, applies the change to the copy and returns it without
    // saving.
    const auto updated = [&](const std::function<void(Material&)>& change) {
        Material material = inventory.get_material(kept.id);
        change(material);
        return material;
    };
    // A valid new article that goes first in each batch.
    const MaterialFields fresh{.sku = QStringLiteral("NEW-1"), .name = QStringLiteral("Nuevo"), .unit_id = 1};
    // Each bad article comes second, so the first one would be written if the batch were not whole.
    const struct {
        // Describes the row in the output when a check fails.
        const char* what;
        // Without an id the item creates an article; with one it changes that article.
        MaterialSave bad;
        std::function<void()> single;  // the same change made alone
    } cases[] = {
        {"negative minimum",
         {.fields =
              {.sku = QStringLiteral("B"), .name = QStringLiteral("B"), .unit_id = 1, .minimum_stock = -1}},
         [&] {
             inventory.create_material({.sku = QStringLiteral("B"),
                                        .name = QStringLiteral("B"),
                                        .unit_id = 1,
                                        .minimum_stock = -1});
         }},
        {"fractional minimum of a whole unit",
         {.fields =
              {.sku = QStringLiteral("B"), .name = QStringLiteral("B"), .unit_id = 1, .minimum_stock = 0.5}},
         [&] {
             // The unit counts whole pieces, so half a piece cannot be a minimum.
             inventory.create_material({.sku = QStringLiteral("B"),
                                        .name = QStringLiteral("B"),
                                        .unit_id = 1,
                                        .minimum_stock = 0.5});
         }},
        {"inactive unit",
         {.fields = {.sku = QStringLiteral("B"), .name = QStringLiteral("B"), .unit_id = box.id}},
         [&] {
             inventory.create_material(
                 {.sku = QStringLiteral("B"), .name = QStringLiteral("B"), .unit_id = box.id});
         }},
        {"blank name",
         {.fields = {.sku = QStringLiteral("B"), .name = QStringLiteral("  "), .unit_id = 1}},
         [&] {
             // The name consists of blanks only, which are trimmed before the check.
             inventory.create_material(
                 {.sku = QStringLiteral("B"), .name = QStringLiteral("  "), .unit_id = 1});
         }},
        {"unknown article",
         {.id = 9999, .fields = {.sku = QStringLiteral("B"), .name = QStringLiteral("B"), .unit_id = 1}},
         [&] {
             // Takes a valid article and changes the id to one that does not exist, so nothing
             // else is wrong with it.
             Material missing = inventory.get_material(kept.id);
             missing.id = 9999;
             inventory.update_material(missing);
         }},
        {"stock that does not fit the new unit",
         {.id = kept.id,
          .fields = {.sku = QStringLiteral("KEEP-1"), .name = QStringLiteral("KEEP-1"), .unit_id = 1}},
         [&] { inventory.update_material(updated([](Material& m) { m.unit_id = 1; })); }},
        {"SKU of another article (refused by the store while writing)",
         {.fields = {.sku = QStringLiteral("KEEP-1"), .name = QStringLiteral("B"), .unit_id = 1}},
         [&] {
             // The fields themselves are valid; the code is already taken by the existing article.
             // This refusal comes during the write, so the first item of the batch has to be
             // undone.
             inventory.create_material(
                 {.sku = QStringLiteral("KEEP-1"), .name = QStringLiteral("B"), .unit_id = 1});
         }},
    };
    for (const auto& c : cases) {
        // The message of the single change is the expected one, so the test needs no copy of the
        // texts.
        const QString expected = failure(c.single);
        // An empty text would mean that the single change was accepted, and comparing the batch
        // with it would prove nothing.
        ASSERT_FALSE(expected.isEmpty()) << c.what;
        EXPECT_EQ(failure([&] { inventory.save_materials({{.fields = fresh}, c.bad}); }), expected) << c.what;
        // Inactive articles are included in the count, so the one existing article must be the
        // only one in the table.
        EXPECT_EQ(inventory.list_materials({.include_inactive = true}).size(), 1u) << c.what;
    }

    // Changes the name, the minimum and the state of the existing article but keeps its unit, so
    // its stock of 1.5 still fits.
    MaterialFields renamed{.sku = QStringLiteral("KEEP-1"),
                           .name = QStringLiteral("Aceite"),
                           .unit_id = litre.id,
                           .location_id = shelf.id,
                           .minimum_stock = 2.0004,
                           .active = false};
    MaterialFields placed = fresh;
    placed.location_id = shelf.id;
    // One call creates the first article and changes the second; the ids come back in the order of
    // the list.
    const std::vector<Id> ids =
        inventory.save_materials({{.fields = placed}, {.id = kept.id, .fields = renamed}});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1], kept.id);
    const std::vector<Material> saved = {inventory.get_material(ids[0]), inventory.get_material(ids[1])};
    EXPECT_EQ(saved[0].sku, QStringLiteral("NEW-1"));
    EXPECT_EQ(saved[0].location_path, std::optional<QString>(QStringLiteral("Nave > Estante 1")));
    EXPECT_EQ(saved[1].name, QStringLiteral("Aceite"));
    EXPECT_FALSE(saved[1].active);
    // 2.0004 is rounded to thousandths, as a movement's quantity is.
    EXPECT_DOUBLE_EQ(saved[1].minimum_stock, 2.0);
    // Saving the fields does not touch the stock, which comes from the movements.
    EXPECT_DOUBLE_EQ(saved[1].stock, 1.5);
    EXPECT_EQ(saved[0].name, QStringLiteral("Nuevo"));
}

TEST_F(InventoryServiceOnDatabase, MovementListingStopsAtTheLimit) {
    const Material screw = article(QStringLiteral("TOR-1"));
    // The movements are inserted directly, with one prepared statement in one write, instead of
    // through 5001 service calls.
    services.temp.db().write([&](Connection& c) {
        Statement insert = c.prepare(QStringLiteral(
            "INSERT INTO movements (material_id, movement_type, delta) VALUES (?, 'entrada', 1.0)"));
        // One more than the largest limit, so the list must leave a movement out.
        for (int i = 0; i < 5001; ++i) {
            insert.bind_all(screw.id);
            insert.run();
            // A statement that has run must be reset before it can be bound and run again.
            insert.reset();
        }
    });
    const std::vector<Movement> newest = inventory.list_movements({.material_id = screw.id, .limit = 5000});
    ASSERT_EQ(newest.size(), 5000u);
    // The newest movement comes first. Its running stock is 5001, so it counts the movement that
    // the limit left out of the list.
    EXPECT_DOUBLE_EQ(newest.front().resulting_stock, 5001.0);
    // The default limit of 200 applies on the real store too.
    EXPECT_EQ(inventory.list_movements().size(), 200u);
    EXPECT_EQ(error_message<ValidationError>([&] { inventory.list_movements({.limit = 5001}); }),
              QStringLiteral("El límite de movimientos debe estar entre 1 y 5000."));
}

}  // namespace
}  // namespace almacenario
