/*
 * Tests the SQLite location store against a temporary database: reads in tree order, creation with
 * reuse and archiving, updates, moves, branch copies and deletion. Rows are seeded with raw SQL,
 * the store is called, and the tables are read back as compact text, so a failure shows the
 * resulting state at once. Raw seeding also builds states such as a parent cycle or hidden
 * namesakes directly. Behaviour with many rules sits in parameter tables whose rows hold the seed,
 * the request and the expected state. Expected ids and sort orders rest on the seeds, so a changed
 * seed has to be carried into its expectations.
 */
#include "infrastructure/sqlite/sqlite_location_repository.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <map>
#include <typeindex>
#include <typeinfo>

// Readable failure output for Qt text (found by argument-dependent lookup).
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace almacenario {
namespace {

using testing::error_message;

// GoogleTest builds a new fixture object for each test, so each one starts with its own database
// and nothing seeded in one test reaches another. The SQL helpers go straight to the connection,
// past the store, while paths() reads through it.
class LocationStoreTest : public ::testing::Test {
protected:
    // Runs a script of several statements inside one write call. The schema's constraints and
    // triggers still apply to it, which the check of the protected history after a deletion relies
    // on.
    void exec(const QString& sql) {
        temp.db().write([&](Connection& c) { c.execute_script(sql); });
    }
    // A NULL result becomes an empty string. group_concat over no rows yields NULL, so an empty
    // table reads as "", which is what the creation case with an unknown parent expects.
    QString text(const QString& sql) {
        return temp.db().read([&](Connection& c) { return c.query_text(sql).value_or(QString()); });
    }
    // The fallback is -1 because a count can't be negative: a query without a value then never
    // passes for a real 0.
    std::int64_t number(const QString& sql) {
        return temp.db().read([&](Connection& c) { return c.query_int64(sql).value_or(-1); });
    }
    // Every location except the fixture's root 1, as id:name:code:type:description:active:sort_order.
    QString rows() {
        // Code is the column wrapped in IFNULL because || with a NULL operand gives NULL and
        // group_concat skips NULLs, so a location without a code would otherwise vanish from the
        // text. The inner ORDER BY id fixes the order of the joined rows.
        return text(
            QStringLiteral("SELECT group_concat(s, ' | ') FROM (SELECT id || ':' || name || ':' || "
                           "IFNULL(code, '-') || ':' ||"
                           " location_type || ':' || description || ':' || active || ':' || sort_order AS s"
                           " FROM locations WHERE id <> 1 ORDER BY id)"));
    }
    // The children of a parent (NULL for the roots) as name:sort_order, in sibling order, inactive included.
    QString children(const char* parent) {
        // The parent is pasted in as SQL text, so "NULL" arrives as the keyword. IS is needed for
        // that: parent_id = NULL would match no row, while IS works for NULL and for a number
        // alike.
        return text(
            QStringLiteral("SELECT group_concat(name || ':' || sort_order, ' ') FROM (SELECT * FROM locations"
                           " WHERE parent_id IS %1 ORDER BY sort_order, id)")
                .arg(QString::fromLatin1(parent)));
    }
    // Keeps the order in which the store lists the locations, so comparing the result checks the
    // tree order as well as the path texts.
    QStringList paths(bool include_inactive) {
        QStringList result;
        for (const Location& location : store.list_locations(include_inactive)) {
            result << location.path;
        }
        return result;
    }

    // Has to stay declared before the store: members are initialised in declaration order, and the
    // store's initialiser already calls temp.shared().
    testing::TempDatabase temp;
    SQLiteLocationRepository store{temp.shared()};
};

// Messages are compared word for word, so a change of wording in the store has to be repeated in
// these constants.
const QString NOT_FOUND = QStringLiteral("La ubicación indicada no existe.");
// The same text is expected for a taken name under one parent and for a taken code, both in
// updates and, for the name, in moves.
const QString UNIQUE_FAILED =
    QStringLiteral("Ya existe un registro con uno de los valores únicos indicados.");

// ---- tree order, paths and reads ----

TEST_F(LocationStoreTest, LocationsComeInTreeOrderBySortOrderThenId) {
    // Orders and ids that sort wrongly as unpadded text: 2 before 10, 9 before 10.
    exec(QStringLiteral(
        "INSERT INTO locations (id, name, sort_order) VALUES (9, 'B', 1), (10, 'A', 1), (11, 'C', 0), (12, "
        "'D', 10),"
        " (13, 'E', 2);"
        "INSERT INTO locations (id, name, parent_id, sort_order) VALUES (30, 'c1', 11, 1), (31, 'c0', 11, 0),"
        " (40, 'x', 30, 0), (41, 'w', 30, 0);"
        "UPDATE locations SET active = 0 WHERE id = 30;"));

    // Roots go by sort_order and then id: C (0), B (1, id 9), A (1, id 10), E (2), D (10).
    // Compared as plain text, D's "10" would come before E's "2" and id 10 before id 9. Each
    // parent is followed directly by its own subtree, so c1's children x and w come before B.
    EXPECT_EQ(paths(true),
              QStringList({"C", "C > c0", "C > c1", "C > c1 > x", "C > c1 > w", "B", "A", "E", "D"}));
    // An inactive location does not hide its active children.
    EXPECT_EQ(paths(false), QStringList({"C", "C > c0", "C > c1 > x", "C > c1 > w", "B", "A", "E", "D"}));

    // Location 41 lies under the inactive location 30, whose name still appears in the path: a
    // single read doesn't drop hidden ancestors either.
    const Location leaf = store.get_location(41);
    EXPECT_EQ(leaf.path, QStringLiteral("C > c1 > w"));
    EXPECT_EQ(leaf.parent_id, 30);
    // A code that was never set comes back as no value, not as an empty text.
    EXPECT_EQ(leaf.code, std::nullopt);
    EXPECT_EQ(store.get_location(12).sort_order, 10);
}

// A location counts as existing only if walking up its parents ends at a root. The test also
// guards against an endless walk: reads of a cycle have to come to an end.
TEST_F(LocationStoreTest, LocationWhoseChainNeverReachesARootIsNeitherListedNorFound) {
    // The cycle is closed by a later UPDATE because 51 doesn't exist yet when 50 goes in.
    // Afterwards 50 and 51 are each other's parent, and 52 hangs below them without being part of
    // the loop.
    exec(
        QStringLiteral("INSERT INTO locations (id, name) VALUES (1, 'Raíz'), (50, 'A');"
                       "INSERT INTO locations (id, name, parent_id) VALUES (51, 'B', 50), (52, 'C', 51);"
                       "UPDATE locations SET parent_id = 51 WHERE id = 50;"));
    EXPECT_EQ(paths(true), QStringList({"Raíz"}));
    // Id 99 was never inserted, so the loop also shows that an unreachable location and an absent
    // one give the same error.
    for (const Id id : {50, 51, 52, 99}) {
        EXPECT_EQ(error_message<NotFoundError>([&] { store.get_location(id); }), NOT_FOUND) << id;
    }
}

// ---- creation: reuse, archiving and codes ----

struct CreateCase {
    // Also becomes the last part of the test name through the lambda at the end of the table, so
    // it must be unique there and hold only letters, digits and underscores.
    const char* label;
    const char* setup;  // rows besides the root 1 "Almacén"
    // What is passed to create_location unchanged; the setup rows decide whether it leads to a
    // reuse, an insert or a refusal.
    LocationFields request;
    Id result_id;   // 0 when the request fails
    QString error;  // message of the DuplicateError or ConflictError raised, if any
    QString rows_after;
};

// Failure messages name the row, not its bytes.
void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.label;
}

// Joins the database fixture with one table row per test: the first base brings the store and the
// SQL helpers, the second GetParam().
class CreateLocationTest : public LocationStoreTest, public ::testing::WithParamInterface<CreateCase> {};

// The rows below pin these rules. An active namesake under the same parent is reused if its code
// equals the requested one, or if it has none and the code is free; with a different code the
// request is refused. Without an active namesake a new row is inserted, after hidden namesakes
// under that parent have been renamed and hidden holders of the code have given it up.
TEST_P(CreateLocationTest, DecidesBetweenReuseInsertAndRefusal) {
    const CreateCase& c = GetParam();
    // Root 1 goes in before the case's own rows because most of them name it as their parent.
    exec(QStringLiteral("INSERT INTO locations (id, name, location_type) VALUES (1, 'Almacén', 'almacen');") +
         QString::fromUtf8(c.setup));

    if (c.result_id == 0) {
        // Stays empty if nothing is thrown. Each failing row expects a text that isn't empty, so a
        // request that wrongly succeeds is caught by the comparison. An exception of another type
        // isn't caught here and fails the test by itself.
        QString message;
        try {
            store.create_location(c.request);
        } catch (const DuplicateError& error) {
            message = error.message();
        } catch (const ConflictError& error) {
            message = error.message();
        }
        EXPECT_EQ(message, c.error);
    } else {
        const Location created = store.create_location(c.request);
        // Tells reuse from insertion: a reused row returns its seeded id, such as 2, while a new
        // one gets the next id after the highest seeded.
        EXPECT_EQ(created.id, c.result_id);
        EXPECT_TRUE(created.active);
        // Built from the returned name, not the requested one, because a reused row keeps its
        // stored spelling: asking for "PASILLO" returns "Pasillo". The fixed prefix holds because
        // the successful requests with a parent all use root 1.
        EXPECT_EQ(created.path,
                  c.request.parent_id ? QStringLiteral("Almacén > ") + created.name : created.name);
    }
    // Checked after refusals too, where the text has to equal the seeded rows: a refused request
    // may not leave a renamed or stripped row behind.
    EXPECT_EQ(rows(), c.rows_after);
}

// A request for a child of root 1. The code is optional instead of defaulting to an empty text, so
// that rows can pass both std::nullopt and an empty QString and show that each means no code.
LocationFields in_root(const char* name, std::optional<QString> code = std::nullopt, const char* type = "",
                       const char* description = "") {
    // Designated initialisers have to follow the declaration order of LocationFields, so
    // reordering its members breaks this and the other brace lists here.
    return {.parent_id = 1,
            .code = std::move(code),
            .name = name,
            .location_type = type,
            .description = description};
}

// Worked rows: siblings at 0 and 5, the latter hidden, put the new child at 6. In
// "archives_hidden_namesakes" rows 2 and 3 get their own id added to the name and row 2 loses P1,
// while row 4 is untouched because it is a root; the new row 5 gets order 1, as both siblings hold
// 0. An empty type or description in a reuse keeps the stored one. Codes match under full case
// folding ("ÉA1" and "éa1").
INSTANTIATE_TEST_SUITE_P(
    Decisions, CreateLocationTest,
    ::testing::Values(
        CreateCase{"first_child_gets_order_zero",
                   "",
                   in_root("Pasillo", std::nullopt, "pasillo"),
                   2,
                   {},
                   "2:Pasillo:-:pasillo::1:0"},
        CreateCase{"order_follows_inactive_siblings_too",
                   "INSERT INTO locations (id, parent_id, name, active, sort_order) VALUES"
                   " (2, 1, 'A', 1, 0), (3, 1, 'B', 0, 5);",
                   in_root("C"),
                   4,
                   {},
                   "2:A:-:::1:0 | 3:B:-:::0:5 | 4:C:-:::1:6"},
        CreateCase{"reuses_active_namesake_ignoring_ascii_case",
                   "INSERT INTO locations (id, parent_id, name, location_type, description) VALUES"
                   " (2, 1, 'Pasillo', 'pasillo', 'viejo');",
                   in_root("PASILLO", std::nullopt, "zona", "nuevo"),
                   2,
                   {},
                   "2:Pasillo:-:zona:nuevo:1:0"},
        CreateCase{"reuse_never_blanks_type_or_description",
                   "INSERT INTO locations (id, parent_id, name, location_type, description) VALUES"
                   " (2, 1, 'Pasillo', 'pasillo', 'viejo');",
                   in_root("pasillo", QString()),
                   2,
                   {},
                   "2:Pasillo:-:pasillo:viejo:1:0"},
        CreateCase{"reuses_namesake_with_code_equal_under_full_folding",
                   "INSERT INTO locations (id, parent_id, name, code) VALUES (2, 1, 'Pasillo', 'ÉA1');",
                   in_root("Pasillo", QStringLiteral("éa1"), "t", "d"),
                   2,
                   {},
                   "2:Pasillo:ÉA1:t:d:1:0"},
        CreateCase{
            "gives_the_code_to_a_codeless_namesake",
            "INSERT INTO locations (id, parent_id, name, description) VALUES (2, 1, 'Pasillo', 'viejo');",
            in_root("Pasillo", QStringLiteral("P1"), "t"),
            2,
            {},
            "2:Pasillo:P1:t:viejo:1:0"},
        CreateCase{"codeless_namesake_but_code_held_elsewhere",
                   "INSERT INTO locations (id, parent_id, name) VALUES (2, 1, 'Pasillo');"
                   "INSERT INTO locations (id, name, code) VALUES (3, 'Otro', 'P1');",
                   in_root("Pasillo", QStringLiteral("p1")), 0,
                   QStringLiteral("El código indicado ya pertenece a otra ubicación activa."),
                   "2:Pasillo:-:::1:0 | 3:Otro:P1:::1:0"},
        CreateCase{
            "namesake_with_another_code",
            "INSERT INTO locations (id, parent_id, name, code) VALUES (2, 1, 'Pasillo', 'P1');",
            in_root("pasillo", QStringLiteral("P2")), 0,
            QStringLiteral("Ya existe esa ubicación activa dentro del mismo contenedor con código «P1». "
                           "Edítala o elimínala antes de asignarle otro código."),
            "2:Pasillo:P1:::1:0"},
        CreateCase{
            "namesake_with_a_code_when_none_is_asked",
            "INSERT INTO locations (id, parent_id, name, code) VALUES (2, 1, 'Pasillo', 'P1');",
            in_root("Pasillo"), 0,
            QStringLiteral("Ya existe esa ubicación activa dentro del mismo contenedor con código «P1». "
                           "Edítala o elimínala antes de asignarle otro código."),
            "2:Pasillo:P1:::1:0"},
        CreateCase{"empty_code_counts_as_no_code",
                   "INSERT INTO locations (id, parent_id, name) VALUES (2, 1, 'Pasillo');",
                   in_root("Pasillo", QString()),
                   2,
                   {},
                   "2:Pasillo:-:::1:0"},
        CreateCase{
            "archives_hidden_namesakes",
            "INSERT INTO locations (id, parent_id, name, code, active) VALUES (2, 1, 'Pasillo', 'P1', 0),"
            " (3, 1, 'PASILLO', NULL, 0), (4, NULL, 'Pasillo', NULL, 0);",
            in_root("pasillo"),
            5,
            {},
            "2:Pasillo [eliminada #2]:-:::0:0 | 3:PASILLO [eliminada #3]:-:::0:0 | 4:Pasillo:-:::0:0 |"
            " 5:pasillo:-:::1:1"},
        CreateCase{"archives_hidden_namesakes_at_root_level",
                   "INSERT INTO locations (id, parent_id, name, active) VALUES (2, NULL, 'Pasillo', 0),"
                   " (3, 1, 'Pasillo', 0);",
                   {.parent_id = std::nullopt, .name = "Pasillo"},
                   4,
                   {},
                   "2:Pasillo [eliminada #2]:-:::0:0 | 3:Pasillo:-:::0:0 | 4:Pasillo:-:::1:1"},
        CreateCase{"frees_a_code_held_by_a_hidden_location",
                   "INSERT INTO locations (id, name, code, active) VALUES (2, 'Viejo', 'P1', 0);",
                   in_root("Nuevo", QStringLiteral("p1")),
                   3,
                   {},
                   "2:Viejo:-:::0:0 | 3:Nuevo:p1:::1:0"},
        CreateCase{"code_held_by_an_active_location_elsewhere",
                   "INSERT INTO locations (id, name, code) VALUES (2, 'Otro', 'P1');",
                   in_root("Nuevo", QStringLiteral("p1")), 0,
                   QStringLiteral("El código indicado ya pertenece a la ubicación activa «Otro»."),
                   "2:Otro:P1:::1:0"},
        CreateCase{
            "refusal_leaves_no_archiving_behind",
            "INSERT INTO locations (id, parent_id, name, code, active) VALUES (2, 1, 'Nuevo', 'N1', 0);"
            "INSERT INTO locations (id, name, code) VALUES (3, 'Otro', 'P1');",
            in_root("Nuevo", QStringLiteral("P1")), 0,
            QStringLiteral("El código indicado ya pertenece a la ubicación activa «Otro»."),
            "2:Nuevo:N1:::0:0 | 3:Otro:P1:::1:0"},
        CreateCase{"user_text_is_data_not_sql",
                   "",
                   in_root("O'Brien'); DROP TABLE locations; --", QStringLiteral("X'1"), "a'b", "%1 \"c\""),
                   2,
                   {},
                   "2:O'Brien'); DROP TABLE locations; --:X'1:a'b:%1 \"c\":1:0"},
        CreateCase{"missing_parent_is_a_conflict",
                   "",
                   {.parent_id = 99, .name = "Nuevo"},
                   0,
                   QStringLiteral("La operación entra en conflicto con datos relacionados."),
                   ""}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.label); });

// ---- updates ----

TEST_F(LocationStoreTest, UpdateWritesEveryFieldAndPlacesANewChildLast) {
    // Both parents have gaps in their orders, and X under Q is hidden while holding Q's highest
    // order. That makes a kept order, a counted row and an order taken from the highest value tell
    // apart.
    exec(
        QStringLiteral("INSERT INTO locations (id, name, sort_order) VALUES (1, 'P', 0), (2, 'Q', 1);"
                       "INSERT INTO locations (id, parent_id, name, code, sort_order) VALUES (3, 1, 'A', "
                       "'A1', 4), (4, 1, 'B', NULL, 7),"
                       " (5, 2, 'X', NULL, 2), (6, 2, 'Y', NULL, 0);"
                       "UPDATE locations SET active = 0 WHERE id = 5;"));

    // Same parent: the order is kept.
    const Location same = store.update_location(3, {.parent_id = 1,
                                                    .code = QString(),
                                                    .name = "A2",
                                                    .location_type = "t",
                                                    .description = "d",
                                                    .active = false});
    // A keeps 4 although it is the first child of P: an update under the same parent doesn't
    // renumber.
    EXPECT_EQ(same.sort_order, 4);
    // The request carried an empty code, which replaces 'A1' by no code at all. An update writes
    // what it is given, unlike a reuse during creation.
    EXPECT_EQ(same.code, std::nullopt);
    EXPECT_FALSE(same.active);
    EXPECT_EQ(same.path, QStringLiteral("P > A2"));

    // New parent: one more than the highest of the new siblings, hidden ones included.
    const Location moved =
        store.update_location(4, {.parent_id = 2, .code = QStringLiteral("B1"), .name = "B"});
    // Under Q the hidden X holds 2 and Y holds 0, so B gets 2 + 1 = 3. Counting children would
    // also say 2, and looking at the active ones only would say 1.
    EXPECT_EQ(moved.sort_order, 3);
    EXPECT_EQ(moved.code, QStringLiteral("B1"));
    EXPECT_EQ(moved.path, QStringLiteral("Q > B"));
    // B is gone from P, and A2 still has 4, so the parent that was left isn't renumbered by an
    // update.
    EXPECT_EQ(children("1"), QStringLiteral("A2:4"));

    EXPECT_EQ(error_message<NotFoundError>([&] { store.update_location(99, {.name = "x"}); }), NOT_FOUND);
    // The name X belongs to the hidden location 5 under Q. Hidden siblings still occupy their
    // names here, whereas creation would archive them.
    EXPECT_EQ(error_message<DuplicateError>([&] { store.update_location(6, {.parent_id = 2, .name = "X"}); }),
              UNIQUE_FAILED);
    // Depends on the update above, which gave B1 to location 4. Codes clash across letter case, so
    // "b1" is refused.
    EXPECT_EQ(error_message<DuplicateError>([&] {
                  store.update_location(6, {.parent_id = 2, .code = QStringLiteral("b1"), .name = "Y"});
              }),
              UNIQUE_FAILED);
}

// ---- moves ----

// Roots P and Q; under P: A, B, C and the hidden Z; under Q: X, Y, Z; A holds A1.
const QString MOVE_TREE = QStringLiteral(
    "INSERT INTO locations (id, name, sort_order) VALUES (1, 'P', 0), (2, 'Q', 1);"
    "INSERT INTO locations (id, parent_id, name, sort_order, active) VALUES"
    " (3, 1, 'A', 0, 1), (4, 1, 'B', 1, 1), (5, 1, 'C', 2, 1), (6, 1, 'Z', 7, 0),"
    " (7, 2, 'X', 0, 1), (8, 2, 'Y', 1, 1), (9, 2, 'Z', 2, 1), (10, 3, 'A1', 0, 1);");

// One move within MOVE_TREE and the two sibling lists expected afterwards, written in the format
// of children().
struct MoveCase {
    const char* label;
    Id moved;
    std::optional<Id> parent;
    // Zero-based place among the target's active children, counted after the moved location has
    // been taken out. Moving A to 2 among A, B, C leaves B, C and puts A behind them. Values
    // outside the range end at the nearest end.
    int position;
    const char* target_children;  // "NULL" stands for the roots
    const char* target_after;
    // For a move among siblings this names the same parent as target_children, so both lists are
    // then equal.
    const char* old_children;
    const char* old_after;
};

// Failure messages name the row, not its bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.label;
}

class MoveLocationTest : public LocationStoreTest, public ::testing::WithParamInterface<MoveCase> {};

// Checks one move from both ends: the parent that received the location and the one that lost it.
// Active children come out numbered from 0 without gaps, while a hidden child keeps its number.
TEST_P(MoveLocationTest, InsertsAtThePositionAndRenumbersBothParents) {
    const MoveCase& c = GetParam();
    exec(MOVE_TREE);
    const Location moved = store.move_location(c.moved, c.parent, c.position);
    EXPECT_EQ(moved.parent_id, c.parent);
    EXPECT_EQ(children(c.target_children), QString::fromUtf8(c.target_after));
    EXPECT_EQ(children(c.old_children), QString::fromUtf8(c.old_after));
    // Holds for the whole table because no row takes A away from P. It shows that a move leaves an
    // uninvolved branch alone, even when A itself changes its place among its siblings.
    EXPECT_EQ(store.get_location(10).path, QStringLiteral("P > A > A1"));
}

// In "into_another_parent_between" X goes to 2 among A, B, C, giving A:0 B:1 X:2 C:3. The hidden Z
// stays at 7, and Q closes its gap to Y:0 Z:1. "to_the_roots" uses no parent and renumbers P, Y, Q
// as 0, 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Positions, MoveLocationTest,
    ::testing::Values(
        MoveCase{"into_another_parent_first", 7, 1, 0, "1", "X:0 A:1 B:2 C:3 Z:7", "2", "Y:0 Z:1"},
        MoveCase{"into_another_parent_between", 7, 1, 2, "1", "A:0 B:1 X:2 C:3 Z:7", "2", "Y:0 Z:1"},
        MoveCase{"far_past_the_end_goes_last", 8, 1, 99, "1", "A:0 B:1 C:2 Y:3 Z:7", "2", "X:0 Z:1"},
        MoveCase{"negative_goes_first", 8, 1, -1, "1", "Y:0 A:1 B:2 C:3 Z:7", "2", "X:0 Z:1"},
        MoveCase{"forward_among_its_siblings", 3, 1, 2, "1", "B:0 C:1 A:2 Z:7", "1", "B:0 C:1 A:2 Z:7"},
        MoveCase{"backward_among_its_siblings", 5, 1, 0, "1", "C:0 A:1 B:2 Z:7", "1", "C:0 A:1 B:2 Z:7"},
        MoveCase{"to_the_roots", 8, std::nullopt, 1, "NULL", "P:0 Y:1 Q:2", "2", "X:0 Z:1"}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.label); });

TEST_F(LocationStoreTest, MovedBranchKeepsItsChildrenAndTheRowsItMoves) {
    exec(MOVE_TREE);
    // Takes A with its child A1 from P to place 1 under Q, between X and Y.
    store.move_location(3, 2, 1);
    EXPECT_EQ(children("2"), QStringLiteral("X:0 A:1 Y:2 Z:3"));
    EXPECT_EQ(children("1"), QStringLiteral("B:0 C:1 Z:7"));
    // A1 wasn't moved itself. Its path changes because it is made from the chain of parents, which
    // now leads through A to Q.
    EXPECT_EQ(store.get_location(10).path, QStringLiteral("Q > A > A1"));
}

TEST_F(LocationStoreTest, RefusedMovesChangeNothing) {
    exec(MOVE_TREE);
    // Taken once before the loop and compared once after it, so it covers the refused moves
    // together.
    const QString before = rows();
    struct Case {
        Id moved;
        std::optional<Id> parent;
        // Holds the exact class expected. A catch clause would also accept a class derived from
        // it, and the type comparison doesn't.
        std::type_index error;
        QString message;
    };
    const QString cycle = QStringLiteral("La operación crearía un ciclo entre ubicaciones.");
    // Location 6 is the hidden Z under P. It appears as the moved one, which counts as not found,
    // and as the target, which is a conflict. The cycle rows try root 1 under itself and under A1,
    // two levels below.
    const std::vector<Case> cases = {
        {99, 1, typeid(NotFoundError), NOT_FOUND},
        {6, std::nullopt, typeid(NotFoundError), NOT_FOUND},  // hidden locations do not move
        {3, 99, typeid(NotFoundError), QStringLiteral("La ubicación contenedora no existe.")},
        {3, 6, typeid(ConflictError),
         QStringLiteral("No se puede mover una ubicación dentro de otra inactiva.")},
        {1, 1, typeid(ConflictError), cycle},
        {1, 10, typeid(ConflictError), cycle},          // its own grandchild
        {9, 1, typeid(DuplicateError), UNIQUE_FAILED},  // a hidden "Z" already lives under P
    };
    for (const Case& c : cases) {
        try {
            // Position 0 is valid under any parent, so a refusal can only come from the moved
            // location or from the target.
            store.move_location(c.moved, c.parent, 0);
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "moved " << c.moved;
        } catch (const InventoryError& error) {
            // The object is caught by reference to the common base class, and typeid then gives
            // the class that was really thrown.
            EXPECT_EQ(std::type_index(typeid(error)), c.error) << c.moved;
            EXPECT_EQ(error.message(), c.message) << c.moved;
        }
    }
    EXPECT_EQ(rows(), before);
}

// ---- branch copies ----

TEST_F(LocationStoreTest, CopiesTheActiveStructureOfABranchOnly) {
    // Location 4 is hidden but has the active child 5, so the copy has to drop a whole branch and
    // not just hidden rows. Codes E09, E10 and E20 sit inside the source itself, and the hidden
    // sibling 8 has a higher order than the active 7.
    exec(
        QStringLiteral("INSERT INTO locations (id, name) VALUES (1, 'Almacén');"
                       "INSERT INTO locations (id, parent_id, name, code, location_type, description, "
                       "sort_order, active) VALUES"
                       " (2, 1, 'Pasillo', 'E09', 'pasillo', 'norte', 0, 1),"
                       " (3, 2, 'Estante', 'E10', 'estante', '', 4, 1),"
                       " (4, 2, 'Oculto', 'E20', '', '', 1, 0),"
                       " (5, 4, 'Nivel', NULL, '', '', 0, 1),"
                       " (6, 3, 'Balda', NULL, 'balda', 'alta', 2, 1),"
                       " (7, 1, 'Muelle', NULL, '', '', 3, 1),"
                       " (8, 1, 'Viejo', NULL, '', '', 9, 0);"
                       "INSERT INTO materials (sku, name, unit_id, location_id) VALUES ('M', 'm', 1, 3);"
                       "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES (1, "
                       "'entrada', 4, 3);"));

    const Location copy = store.duplicate_location_subtree(2);

    EXPECT_EQ(copy.path, QStringLiteral("Almacén > Pasillo 2"));
    EXPECT_EQ(copy.code, QStringLiteral("E11"));  // E10 belongs to the source's child
    EXPECT_EQ(copy.sort_order, 4);                // after the active siblings only
    // The seeds use ids up to 8, so anything above is part of the copy: three rows for 2, 3 and 6.
    // Only the top one is renamed and reordered; below it names, types, descriptions and orders (4
    // and 2) are kept. Estante's E10 becomes E12, because E11 has just gone to the top row.
    EXPECT_EQ(text("SELECT group_concat(s, ' | ') FROM (SELECT name || ':' || IFNULL(code, '-') || ':' ||"
                   " location_type || ':' || description || ':' || sort_order || ':' || active AS s"
                   " FROM locations WHERE id > 8 ORDER BY id)"),
              QStringLiteral(
                  "Pasillo 2:E11:pasillo:norte:4:1 | Estante:E12:estante::4:1 | Balda:-:balda:alta:2:1"));
    EXPECT_EQ(paths(false).filter(QStringLiteral("Pasillo 2")),
              QStringList({"Almacén > Pasillo 2", "Almacén > Pasillo 2 > Estante",
                           "Almacén > Pasillo 2 > Estante > Balda"}));
    // Structure only: articles, balances and movements stay with the source.
    EXPECT_EQ(number("SELECT COUNT(*) FROM movements"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM material_location_balances"), 1);
    EXPECT_EQ(number("SELECT location_id FROM materials"), 3);

    // Location 4 exists but is hidden, and as the source of a copy it is treated like the unknown
    // 99.
    EXPECT_EQ(error_message<NotFoundError>([&] { store.duplicate_location_subtree(4); }), NOT_FOUND);
    EXPECT_EQ(error_message<NotFoundError>([&] { store.duplicate_location_subtree(99); }), NOT_FOUND);
}

// One naming rule for copies: the source's name and code, the rows that occupy candidates, and the
// name and code the copy must get.
struct CopyNameCase {
    const char* label;
    QString name;
    // An empty text stands for no code; the insert below turns it into NULL.
    QString code;
    const char* others;  // further rows; the source is root location 1
    QString copy_name;
    std::optional<QString> copy_code;
};

// Failure messages name the row, not its bytes.
void PrintTo(const CopyNameCase& c, std::ostream* os) {
    *os << c.label;
}

class CopyNamingTest : public LocationStoreTest, public ::testing::WithParamInterface<CopyNameCase> {};

TEST_P(CopyNamingTest, GivesTheCopyAFreeNameAndCode) {
    const CopyNameCase& c = GetParam();
    // The source goes in with bound values because its name and code vary by row, while the other
    // rows are a fixed script. The source comes first and takes id 1, so rows without an explicit
    // id get later ones.
    temp.db().write([&](Connection& connection) {
        connection.execute(
            QStringLiteral("INSERT INTO locations (id, name, code) VALUES (1, ?1, NULLIF(?2, ''))"), c.name,
            c.code);
        connection.execute_script(QString::fromUtf8(c.others));
    });
    const Location copy = store.duplicate_location_subtree(1);
    EXPECT_EQ(copy.name, c.copy_name);
    EXPECT_EQ(copy.code, c.copy_code);
    EXPECT_EQ(copy.parent_id, std::nullopt);
}

// A trailing number is raised, otherwise 2 is added: "Pasillo 3" gives "Pasillo 4". Codes keep
// their zeros (E099 to E100), names don't ("Zona  07" to "Zona 8"). Names are cut to 120
// characters: 118 letters plus " 2". Codes end at 80: 79 letters and "9" would grow to 81, so 77
// letters and "-10" are used. With an emoji, 77 letters and "9", the result has exactly 80
// characters and fits, though it takes 81 UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    Names, CopyNamingTest,
    ::testing::Values(
        CopyNameCase{"plain_name", "Pasillo", "E01", "", "Pasillo 2", "E02"},
        CopyNameCase{"numbered_name_and_carrying_code", "Pasillo 3", "E099", "", "Pasillo 4", "E100"},
        CopyNameCase{"taken_names_and_codes_are_skipped", "Pasillo", "A-9",
                     "INSERT INTO locations (name, code) VALUES ('PASILLO 2', 'a-10'), ('Otro', 'A-11');",
                     "Pasillo 3", "A-12"},
        CopyNameCase{
            "hidden_rows_count_as_taken", "Pasillo", "X",
            "INSERT INTO locations (name, code, active) VALUES ('Pasillo 2', NULL, 0), ('Viejo', 'x-2', 0);",
            "Pasillo 3", "X-3"},
        CopyNameCase{"name_taken_only_under_another_parent_is_free", "Pasillo", "",
                     "INSERT INTO locations (id, name) VALUES (5, 'Nave');"
                     "INSERT INTO locations (parent_id, name) VALUES (5, 'Pasillo 2');",
                     "Pasillo 2", std::nullopt},
        CopyNameCase{"blanks_before_the_number_collapse", "Zona  07", "B7",
                     "INSERT INTO locations (name, code) VALUES ('Otra', 'b8');", "Zona 8", "B9"},
        CopyNameCase{"digits_without_blank_are_part_of_the_name", "E1", "", "", "E1 2", std::nullopt},
        CopyNameCase{"long_name_is_cut_before_the_number", QString(120, QLatin1Char('a')), "", "",
                     QString(118, QLatin1Char('a')) + " 2", std::nullopt},
        CopyNameCase{"length_counts_characters_not_utf16_units",
                     QString::fromUtf8("\xF0\x9F\x98\x80") + QString(119, QLatin1Char('a')), "", "",
                     QString::fromUtf8("\xF0\x9F\x98\x80") + QString(117, QLatin1Char('a')) + " 2",
                     std::nullopt},
        CopyNameCase{"code_outgrowing_the_limit_takes_a_dash_number", "Pasillo",
                     QString(79, QLatin1Char('C')) + "9", "", "Pasillo 2",
                     QString(77, QLatin1Char('C')) + "-10"},
        CopyNameCase{"code_length_counts_characters", "Pasillo",
                     QString::fromUtf8("\xF0\x9F\x98\x80") + QString(77, QLatin1Char('C')) + "9", "",
                     "Pasillo 2",
                     QString::fromUtf8("\xF0\x9F\x98\x80") + QString(77, QLatin1Char('C')) + "10"},
        CopyNameCase{"long_code_without_digits", "Pasillo", QString(80, QLatin1Char('D')), "", "Pasillo 2",
                     QString(78, QLatin1Char('D')) + "-2"}),
    [](const ::testing::TestParamInfo<CopyNameCase>& info) { return std::string(info.param.label); });

TEST_F(LocationStoreTest, CopiedCodesSkipTheCodesGivenEarlierInTheSameCopy) {
    exec(
        QStringLiteral("INSERT INTO locations (id, name, code) VALUES (1, 'Nave', 'E09');"
                       "INSERT INTO locations (id, parent_id, name, code) VALUES (2, 1, 'Hueco', 'E10');"));
    // The top code E09 would become E10, which the child holds, so it becomes E11. The child's E10
    // would then become E11, which this same copy has just used, so it becomes E12.
    const Location copy = store.duplicate_location_subtree(1);
    EXPECT_EQ(copy.code, QStringLiteral("E11"));
    // The copied root gets id 3, the first after the two seeded rows, so its child is found by
    // that parent.
    EXPECT_EQ(text("SELECT code FROM locations WHERE parent_id = 3"), QStringLiteral("E12"));
}

// ---- deletion ----

std::map<QString, QString> trigger_definitions(Database& db) {
    // Maps each trigger's name to its SQL text. Two snapshots are equal only if the same triggers
    // exist with the same bodies, in whatever order SQLite returns them.
    return db.read([](Connection& c) {
        std::map<QString, QString> triggers;
        Statement rows =
            c.prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"));
        while (rows.step()) {
            triggers[rows.text(0)] = rows.text(1);
        }
        return triggers;
    });
}

// Subtree Pasillo(2) > Estante(3) > Viejo(4, hidden) under Almacén(1); unrelated Otro(5) > Muelle(6).
const QString PURGE_FIXTURE = QStringLiteral(
    "INSERT INTO locations (id, parent_id, name, active) VALUES (1, NULL, 'Almacén', 1), (2, 1, 'Pasillo', "
    "1),"
    " (3, 2, 'Estante', 1), (4, 3, 'Viejo', 0), (5, NULL, 'Otro', 1), (6, 5, 'Muelle', 1);"
    "INSERT INTO materials (id, sku, name, unit_id, location_id) VALUES (1, 'M1', 'a', 1, 3), (2, 'M2', 'b', "
    "1, 5),"
    " (3, 'M3', 'c', 1, 4);"
    "INSERT INTO movements (id, material_id, movement_type, delta, location_id) VALUES"
    " (1, 1, 'entrada', 10, 3), (2, 1, 'entrada', 3, NULL), (3, 2, 'entrada', 5, 5), (4, 3, 'entrada', 2, 4),"
    " (5, 1, 'entrada', 1, 5);"
    "INSERT INTO stock_transfers (id, material_id, source_location_id, target_location_id, quantity) VALUES"
    " (1, 1, 3, 6, 2), (2, 2, 5, 6, 1);"
    // 1: scoped to the subtree; 2: keeps a line elsewhere; 3: only a line in the subtree;
    // 4: an open count without lines yet; 5: scoped elsewhere; 6: a line without location.
    "INSERT INTO stock_count_sessions (id, scope_location_id, status) VALUES (1, 2, 'abierto'), (2, NULL, "
    "'cerrado'),"
    " (3, NULL, 'cerrado'), (4, NULL, 'abierto'), (5, 5, 'abierto'), (6, NULL, 'abierto');"
    "INSERT INTO stock_count_lines (id, session_id, material_id, location_id, adjustment_movement_id) VALUES"
    " (1, 1, 2, 5, NULL), (2, 2, 1, 3, NULL), (3, 2, 2, 5, 1), (4, 3, 1, 4, NULL), (5, 6, 1, NULL, 2);"
    "INSERT INTO trade_documents (id, document_type) VALUES (1, 'compra');"
    "INSERT INTO trade_lines (id, document_id, material_id, quantity, location_id, movement_id) VALUES"
    " (1, 1, 1, 10, 3, 1), (2, 1, 2, 5, 5, 3);");

// Deletes Pasillo with everything below it, the hidden Viejo included, and checks table by table
// what goes, what stays and what only loses its reference.
TEST_F(LocationStoreTest, DeletingASubtreePurgesExactlyWhatHangsOnIt) {
    exec(PURGE_FIXTURE);
    // Taken before the deletion, to prove afterwards that the triggers guarding the history are
    // all present with unchanged text.
    const auto triggers = trigger_definitions(temp.db());
    // For article 1 the movements add up to 10 + 3 + 1 = 14. After the deletion only 3 + 1 are
    // left, so the total can't be worked out again from the movements and has to stay as it was.
    const QString totals =
        text("SELECT group_concat(material_id || '=' || quantity, ' ') FROM stock_balances");

    EXPECT_TRUE(store.delete_location(2));

    // Lists the surviving ids of a table in ascending order; the table name is pasted in because
    // SQL can't bind one.
    const auto ids = [&](const char* table) {
        return text(QStringLiteral("SELECT group_concat(id, ',') FROM (SELECT id FROM %1 ORDER BY id)")
                        .arg(QString::fromLatin1(table)));
    };
    EXPECT_EQ(ids("locations"), QStringLiteral("1,5,6"));
    // Movements 1 and 4 lie at locations 3 and 4. Movement 2 has no location and therefore stays,
    // though it belongs to an affected article.
    EXPECT_EQ(ids("movements"), QStringLiteral("2,3,5"));
    // Transfer 1 starts at location 3, and one end inside the subtree is enough for it to go.
    EXPECT_EQ(ids("stock_transfers"), QStringLiteral("2"));
    // Session 1 is scoped to location 2, and session 3 loses its only line. Session 4 never had
    // lines and stays, so being empty isn't by itself a reason for deletion.
    EXPECT_EQ(ids("stock_count_sessions"), QStringLiteral("2,4,5,6"));
    EXPECT_EQ(ids("stock_count_lines"), QStringLiteral("3,5"));
    EXPECT_EQ(ids("trade_documents"), QStringLiteral("1"));
    EXPECT_EQ(
        text("SELECT group_concat(s, ' ') FROM (SELECT id || ':' || IFNULL(adjustment_movement_id, '-') AS s"
             " FROM stock_count_lines ORDER BY id)"),
        QStringLiteral("3:- 5:2"));
    EXPECT_EQ(text("SELECT group_concat(s, ' ') FROM (SELECT id || ':' || IFNULL(location_id, '-') || ':' ||"
                   " IFNULL(movement_id, '-') AS s FROM trade_lines ORDER BY id)"),
              QStringLiteral("1:-:- 2:5:3"));
    // Article 1 keeps its 2 at location 6, though the transfer that brought them there is gone.
    // Article 2 has 5 - 1 = 4 at location 5 and 1 at location 6.
    EXPECT_EQ(text("SELECT group_concat(s, ' ') FROM (SELECT material_id || '@' || location_id || '=' || "
                   "quantity AS s"
                   " FROM material_location_balances ORDER BY material_id, location_id)"),
              QStringLiteral("1@5=1.0 1@6=2.0 2@5=4.0 2@6=1.0"));
    EXPECT_EQ(text("SELECT group_concat(s, ' ') FROM (SELECT sku || ':' || IFNULL(location_id, '-') AS s"
                   " FROM materials ORDER BY id)"),
              QStringLiteral("M1:- M2:5 M3:-"));
    // The total stock stays although the located movements are gone.
    EXPECT_EQ(text("SELECT group_concat(material_id || '=' || quantity, ' ') FROM stock_balances"), totals);

    // The history is protected again.
    EXPECT_EQ(trigger_definitions(temp.db()), triggers);
    // Movement 2 survived the deletion, so the statement meets a real row and the row trigger has
    // something to refuse.
    const QString refused =
        error_message<SqliteError>([&] { exec(QStringLiteral("DELETE FROM movements WHERE id = 2")); });
    EXPECT_TRUE(refused.contains(QStringLiteral("movimientos_inmutables"))) << refused.toStdString();
}

TEST_F(LocationStoreTest, DeletingALeafLeavesItsSiblingsAlone) {
    exec(PURGE_FIXTURE);
    // Location 6 is the target of both transfers, so both go. No movement, count line or session
    // scope names it, hence the unchanged 5 movements and 6 sessions below.
    EXPECT_TRUE(store.delete_location(6));
    EXPECT_EQ(text("SELECT group_concat(id) FROM (SELECT id FROM locations ORDER BY id)"),
              QStringLiteral("1,2,3,4,5"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM stock_transfers"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM movements"), 5);
    EXPECT_EQ(number("SELECT COUNT(*) FROM stock_count_sessions"), 6);
}

TEST_F(LocationStoreTest, FailedDeletionIsUntranslatedAndLeavesEverythingAsItWas) {
    // The extra trigger aborts as soon as row 2 of the subtree is deleted. Anything purged before
    // that moment has to be rolled back with it.
    exec(PURGE_FIXTURE + QStringLiteral("CREATE TRIGGER test_block BEFORE DELETE ON locations WHEN OLD.id = 2"
                                        " BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;"));
    // Includes test_block itself, so the later comparison also covers a trigger the store knows
    // nothing about.
    const auto triggers = trigger_definitions(temp.db());
    // Joins eight counts into one text. The last two count references that a deletion would clear
    // without removing their rows, so a half-done purge shows there as well.
    const auto counts = [&] {
        return text(
            "SELECT (SELECT COUNT(*) FROM locations) || ' ' || (SELECT COUNT(*) FROM movements) || ' ' ||"
            " (SELECT COUNT(*) FROM stock_transfers) || ' ' || (SELECT COUNT(*) FROM stock_count_sessions) "
            "|| ' ' ||"
            " (SELECT COUNT(*) FROM stock_count_lines) || ' ' || (SELECT COUNT(*) FROM "
            "material_location_balances) ||"
            " ' ' || (SELECT COUNT(*) FROM materials WHERE location_id IS NOT NULL) || ' ' ||"
            " (SELECT COUNT(*) FROM trade_lines WHERE movement_id IS NOT NULL)");
    };
    const QString before = counts();

    // The raw database error is expected, not a business error: the abort text has to reach the
    // caller.
    const QString failure = error_message<SqliteError>([&] { store.delete_location(2); });
    EXPECT_TRUE(failure.contains(QStringLiteral("bloqueado"))) << failure.toStdString();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(trigger_definitions(temp.db()), triggers);
    // The store is still usable after the failed attempt, and an unknown id is reported as not
    // found.
    EXPECT_EQ(error_message<NotFoundError>([&] { store.delete_location(99); }), NOT_FOUND);
}

}  // namespace
}  // namespace almacenario
