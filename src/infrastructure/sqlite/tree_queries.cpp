#include "infrastructure/sqlite/tree_queries.h"

#include "domain/repositories.h"
#include "infrastructure/database/connection.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace almacenario::tree_queries {
namespace {

// Ancestor walk from one row: each step prepends the parent's name to the path.
QString ancestry(const QString& cte, const QString& table, const QString& row_parameter) {
    return QStringLiteral(
               "%1(id, parent_id, path, depth) AS ("
               " SELECT id, parent_id, name, 0 FROM %2 WHERE id = %3"
               " UNION ALL"
               " SELECT t.id, t.parent_id, t.name || ' > ' || a.path, a.depth + 1"
               " FROM %2 AS t JOIN %1 AS a ON t.id = a.parent_id"
               " WHERE a.depth < (SELECT COUNT(*) FROM %2)"
               ")")
        .arg(cte, table, row_parameter);
}

QString subtree(const QString& cte, const QString& table, const QString& row_parameter,
                const QString& filter) {
    return QStringLiteral(
               "%1(id, depth) AS ("
               " SELECT t.id, 0 FROM %2 AS t WHERE t.id = %3%4"
               " UNION ALL"
               " SELECT t.id, s.depth + 1 FROM %2 AS t JOIN %1 AS s ON t.parent_id = s.id"
               " WHERE s.depth < (SELECT COUNT(*) FROM %2)%4"
               ")")
        .arg(cte, table, row_parameter, filter);
}

// Paths and keys of every row reachable from a root. Up to TREE_DEPTH_MAX levels a row's path and key
// extend its parent's; below that they extend the "trunk" (path and key of the ancestor at the last
// full level) with the row alone, so that a very deep tree written by an earlier version costs time
// and memory in proportion to its rows instead of their depth squared. Such rows sort after their
// trunk by depth, then as siblings would. Built by concatenation: the key formats hold '%'.
QString tree_paths(const QString& cte, const QString& table, const QString& root_segment,
                   const QString& row_segment) {
    const QString full = QString::number(TREE_DEPTH_MAX);
    return cte + QStringLiteral("(id, path, sort_key, depth, trunk, trunk_key) AS (SELECT id, name, ") +
           root_segment + QStringLiteral(", 0, name, ") + root_segment + QStringLiteral(" FROM ") + table +
           QStringLiteral(
               " WHERE parent_id IS NULL UNION ALL SELECT t.id, p.trunk || CASE WHEN p.depth + 1 <= ") +
           full +
           QStringLiteral(
               " THEN ' > ' ELSE ' > … > ' END || t.name, p.trunk_key || '.' || CASE WHEN p.depth + 1 < ") +
           full + QStringLiteral(" THEN '' ELSE printf('%010d:', p.depth + 1) END || ") + row_segment +
           QStringLiteral(", p.depth + 1, CASE WHEN p.depth + 1 < ") + full +
           QStringLiteral(" THEN p.trunk || ' > ' || t.name ELSE p.trunk END, CASE WHEN p.depth + 1 < ") +
           full + QStringLiteral(" THEN p.trunk_key || '.' || ") + row_segment +
           QStringLiteral(" ELSE p.trunk_key END FROM ") + table + QStringLiteral(" AS t JOIN ") + cte +
           QStringLiteral(" AS p ON t.parent_id = p.id)");
}

}  // namespace

std::optional<QString> path_of(Connection& connection, Tree tree, Id id) {
    Statement step = connection.prepare(
        tree == Tree::Categories ? QStringLiteral("SELECT parent_id, name FROM categories WHERE id = ?")
                                 : QStringLiteral("SELECT parent_id, name FROM locations WHERE id = ?"));
    std::vector<Id> visited;
    QStringList names;
    std::optional<Id> current = id;
    while (current) {
        if (std::find(visited.begin(), visited.end(), *current) != visited.end()) {
            return std::nullopt;  // a cycle never reaches a root
        }
        visited.push_back(*current);
        step.reset();
        step.bind(1, *current);
        if (!step.step()) {
            return std::nullopt;
        }
        names.prepend(step.text(1));
        current = step.optional_int64(0);
    }
    return names.join(PATH_SEPARATOR);
}

QString with_recursive(std::initializer_list<QString> definitions) {
    return QStringLiteral("WITH RECURSIVE ") + QStringList(definitions).join(QStringLiteral(", ")) +
           QLatin1Char(' ');
}

QString category_paths() {
    return tree_paths(QStringLiteral("category_paths"), QStringLiteral("categories"),
                      QStringLiteral("printf('%010d', id)"), QStringLiteral("printf('%010d', t.id)"));
}

QString location_paths() {
    return tree_paths(QStringLiteral("location_paths"), QStringLiteral("locations"),
                      QStringLiteral("printf('%010d:%010d', sort_order, id)"),
                      QStringLiteral("printf('%010d:%010d', t.sort_order, t.id)"));
}

QString location_ancestry(const QString& row_parameter) {
    return ancestry(QStringLiteral("location_ancestry"), QStringLiteral("locations"), row_parameter);
}

QString category_subtree(const QString& row_parameter) {
    return subtree(QStringLiteral("category_subtree"), QStringLiteral("categories"), row_parameter, {});
}

QString location_subtree(const QString& row_parameter) {
    return subtree(QStringLiteral("location_subtree"), QStringLiteral("locations"), row_parameter, {});
}

QString active_location_subtree(const QString& row_parameter) {
    return subtree(QStringLiteral("active_location_subtree"), QStringLiteral("locations"), row_parameter,
                   QStringLiteral(" AND t.active = 1"));
}

}  // namespace almacenario::tree_queries
