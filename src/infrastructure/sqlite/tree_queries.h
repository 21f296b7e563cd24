#pragma once

#include <QString>
#include <initializer_list>

// SQL text of the recursive common table expressions over the category and location trees.
//
// Each function returns one CTE definition, "name(columns) AS (...)", to be placed after
// "WITH RECURSIVE" (join several with with_recursive()). The texts contain no user data; a
// `row_parameter` is the placeholder of the starting row id in the caller's statement ("?1",
// ":location_id", ...), which the caller binds.
//
// A row belongs to a tree only when its chain of parents reaches a root: rows below a broken or
// cyclic chain have no path. Every walk is bounded by the row count of its table, so corrupt
// cycles never recurse for ever.
namespace almacenario::tree_queries {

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

// category_ancestry(id, parent_id, path, depth): the starting row (depth 0) and its ancestors up to
// the root; `path` is the path from that ancestor down to the starting row. The starting row's full
// path is the `path` of the entry whose parent_id IS NULL; there is none when the chain is broken.
QString category_ancestry(const QString& row_parameter);

// location_ancestry(id, parent_id, path, depth): the same walk over locations. Also answers "is X
// the row itself or one of its ancestors" (EXISTS ... WHERE id = X).
QString location_ancestry(const QString& row_parameter);

// category_subtree(id, depth): the starting row (depth 0) and all its descendants.
QString category_subtree(const QString& row_parameter);

// location_subtree(id, depth): the starting row and all its descendants, active or not.
QString location_subtree(const QString& row_parameter);

// active_location_subtree(id, depth): the starting row if active, and the descendants reached
// through active locations only (an inactive location hides everything below it).
QString active_location_subtree(const QString& row_parameter);

}  // namespace almacenario::tree_queries
