#pragma once

#include "domain/repositories.h"

#include <memory>

namespace almacenario {

class Database;

// Categories (a tree with paths) and units of measure over the SQLite database.
class SQLiteCatalogRepository : public CatalogRepository {
public:
    explicit SQLiteCatalogRepository(std::shared_ptr<Database> database);

    std::vector<Category> list_categories(bool include_inactive) override;
    Category get_category(Id category_id) override;
    Category create_category(const CategoryFields& fields) override;
    Category update_category(Id category_id, const CategoryUpdate& update) override;
    // Removes the category and its whole subtree; their articles keep existing without category.
    void delete_category(Id category_id) override;

    std::vector<Unit> list_units(bool include_inactive) override;
    Unit get_unit(Id unit_id) override;
    Unit create_unit(const UnitFields& fields) override;
    Unit update_unit(Id unit_id, const UnitUpdate& update) override;
    bool unit_has_fractional_stock(Id unit_id) override;
    // Moves the unit's articles to a replacement unit (created when none fits), then removes it.
    void delete_unit(Id unit_id) override;

private:
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
