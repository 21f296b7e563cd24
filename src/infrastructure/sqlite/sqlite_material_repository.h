/*
 * Declares the article store: filtered listings, single-article reads and edits, a proposed next
 * SKU and the dashboard figures. Two listings take the same MaterialQuery and differ in the row
 * type they return. The object's one field is a shared pointer, which keeps the Database alive as
 * long as the store.
 */
#pragma once

#include "domain/repositories.h"

#include <memory>

namespace almacenario {

class Database;

// Articles over SQLite. Stock is never written here: it is the movement triggers' business.
class SQLiteMaterialRepository : public MaterialRepository {
public:
    explicit SQLiteMaterialRepository(std::shared_ptr<Database> database);

    std::vector<Material> list_materials(const MaterialQuery& query) override;
    std::vector<MaterialRow> list_material_rows(const MaterialQuery& query) override;
    std::vector<MaterialChoice> list_material_choices() override;
    Material get_material(Id material_id) override;
    Material create_material(const MaterialFields& fields) override;
    Material update_material(Id material_id, const MaterialUpdate& update) override;
    void delete_material(Id material_id) override;
    QString suggest_next_sku() override;
    DashboardSummary get_dashboard_summary() override;

private:
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
