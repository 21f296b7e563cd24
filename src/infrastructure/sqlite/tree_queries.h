#pragma once

#include "domain/records.h"

#include <QString>
#include <initializer_list>
#include <optional>

// The category and location trees: the SQL text of their recursive common table expressions, and
// the path of a single row.
//
// Each CTE function returns one definition, "name(columns) AS (...)", to be placed after
// "WITH RECURSIVE" (join several with with_recursive()). The texts contain no user data; a
// `row_parameter` is the placeholder of the starting row id in the caller's statement ("?1",
// ":location_id", ...), which the caller binds.
//
// Listings join the *_paths definitions (every path computed once per query); a single-row read
// walks up from its own row with path_of(), one key lookup per level.
//
// A row belongs to a tree only when its chain of parents reaches a root: rows below a broken or
// cyclic chain have no path. Every walk is bounded by the row count of its table (or stops at the
// first row met twice), so corrupt cycles never recurse for ever.
namespace almacenario {
class Connection;
}

namespace almacenario::tree_queries {

enum class Tree { Categories, Locations };

// The path of one category or location (names from the root down to it, joined by " > "), found by
// walking up from the row through its parents; none when the row does not exist or its chain of
// parents does not reach a root (a missing parent or a cycle), exactly as the *_paths listings.
std::optional<QString> path_of(Connection& connection, Tree tree, Id id);

// "WITH RECURSIVE a, b, ..." for the given CTE definitions.
QString with_recursive(std::initializer_list<QString> definitions);

// category_paths(id, path, sort_key, depth, ...): every category reachable from a root, with its path
// (names from the root joined by " > ") and its tree-order key (ids along the path, 10 digits
// each, joined by "."). ORDER BY sort_key gives depth-first order with siblings in id order.
// Deeper than one level below TREE_DEPTH_MAX (trees written before the limit) a path is the first
// TREE_DEPTH_MAX levels, " > … > " and the row's name, and such rows sort below that trunk by depth.
QString category_paths();

// location_paths(id, path, sort_key, depth, ...): every location reachable from a root. The key has one
// "sort_order:id" pair per level (10 digits each), levels joined by ".". ORDER BY sort_key gives
// depth-first order with siblings by sort_order, then id.
QString location_paths();

// location_ancestry(id, parent_id, path, depth): the starting row (depth 0) and its ancestors up to
// the root; `path` is the path from that ancestor down to the starting row. Answers "is X the row
// itself or one of its ancestors" (EXISTS ... WHERE id = X).
QString location_ancestry(const QString& row_parameter);

// category_subtree(id, depth): the starting row (depth 0) and all its descendants.
QString category_subtree(const QString& row_parameter);

// location_subtree(id, depth): the starting row and all its descendants, active or not.
QString location_subtree(const QString& row_parameter);

// active_location_subtree(id, depth): the starting row if active, and the descendants reached
// through active locations only (an inactive location hides everything below it).
QString active_location_subtree(const QString& row_parameter);

}  // namespace almacenario::tree_queries
