#pragma once

#include <QString>
#include <array>
#include <vector>

namespace almacenario {

class CatalogApi;

// One node of the starter category tree: a name and its ordered children.
struct StarterCategory {
    QString name;
    std::vector<StarterCategory> children;
};

// The starter category tree: 88 categories under 13 top categories, depth first.
extern const std::vector<StarterCategory> CATEGORY_TREE;

// Levels of each starter shelf, shelf 1 first.
inline constexpr std::array<int, 5> SHELF_LEVELS = {4, 5, 6, 5, 6};

struct StarterCatalogResult {
    int created_categories = 0;
    int reused_categories = 0;
    int category_conflicts = 0;  // existing categories under another parent than the tree's; left in place
    int created_locations = 0;
    int reused_locations = 0;
};

// Adds whatever is missing of the starter category tree and warehouse structure (main warehouse,
// five shelves with their levels, a group of ten tool cases). Never deletes, renames or moves
// anything; reactivates an inactive match where the rules allow it. Runs through `catalog`, so every
// rule of the catalogue service applies; a refused creation ends the run with that error.
StarterCatalogResult ensure_starter_catalog(CatalogApi& catalog);

}  // namespace almacenario
