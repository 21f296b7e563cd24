/*
 * Decides which permission each service operation needs and whether a session has it. The table is
 * written as groups, flattened to one row per operation, and indexed by service and operation on
 * first use. A check runs from PermissionGuard::check through missing_permission and
 * required_permission to that index. Unknown names throw std::logic_error, so a new proxy method
 * needs a row here before it can be called.
 */
#include "application/authorization/permission_table.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace almacenario {
namespace {

// Written out in a group to say that its operations need no permission, which differs from having
// no row at all.
const std::optional<QString> NONE = std::nullopt;

std::vector<OperationPermission> _build_table() {
    // Shorthand for this function only: operations of one service that share a permission are
    // listed once and expanded below.
    struct Group {
        std::string_view service;
        std::optional<QString> permission;
        std::vector<std::string_view> operations;
    };
    // The views point to string literals and to the SERVICE_ constants, which live as long as the
    // program, so the rows may outlast this local array.
    const Group groups[] = {
        {SERVICE_CATALOG, NONE, {"list_categories", "list_units", "list_locations", "get_location"}},
        {SERVICE_CATALOG,
         PERM_CATALOG_MANAGE,
         {"create_category", "update_category", "delete_category", "create_unit", "update_unit",
          "delete_unit", "create_location", "update_location", "move_location", "duplicate_location_subtree",
          "delete_location"}},

        {SERVICE_INVENTORY,
         NONE,
         {"list_materials", "get_material", "suggest_next_sku", "list_movements", "get_dashboard_summary",
          "list_material_rows", "list_material_choices"}},
        {SERVICE_INVENTORY, PERM_ARTICLES_MANAGE, {"create_material", "update_material", "delete_material"}},
        {SERVICE_INVENTORY, PERM_ARTICLES_MANAGE, {"save_materials"}},
        {SERVICE_INVENTORY,
         PERM_STOCK_MANAGE,
         {"register_entry", "register_exit", "set_stock", "set_stocks"}},

        {SERVICE_MAINTENANCE, NONE, {"verify_backup"}},
        {SERVICE_MAINTENANCE, PERM_EXPORT, {"export_xlsx", "export_materials_csv"}},
        {SERVICE_MAINTENANCE, PERM_EXPORT, {"export_purchase_list"}},
        {SERVICE_MAINTENANCE, PERM_BACKUP, {"create_backup", "restore_backup"}},

        {SERVICE_ASSETS, NONE, {"prepare_photo", "photo_data", "qr_svg", "barcode_svg"}},
        {SERVICE_ASSETS, PERM_ARTICLES_MANAGE, {"set_photo", "set_photo_data", "clear_photo"}},

        {SERVICE_IMPORTING, NONE, {"preview"}},
        {SERVICE_IMPORTING, PERM_ARTICLES_MANAGE, {"create_template", "execute"}},

        {SERVICE_COMMERCIAL,
         NONE,
         {"list_suppliers", "get_supplier", "list_material_suppliers", "list_supplier_prices",
          "list_tariff_prices", "list_customer_types", "list_tags", "list_location_balances",
          "list_location_contents", "list_transfers", "list_trade_documents", "count_trade_documents",
          "get_trade_lines", "economic_summary"}},
        {SERVICE_COMMERCIAL,
         PERM_COMMERCIAL_MANAGE,
         {"save_supplier", "delete_supplier", "set_material_supplier", "remove_material_supplier",
          "add_supplier_price", "save_tariff_price", "save_customer_type", "delete_customer_type", "set_tags",
          "transfer_stock", "record_trade_document", "reverse_trade_document", "record_supplier_price",
          "save_tariff_prices"}},

        {SERVICE_OPERATIONS,
         NONE,
         {"list_count_sessions", "get_count_session", "list_count_lines", "resolve_scan"}},
        {SERVICE_OPERATIONS,
         PERM_STOCK_MANAGE,
         {"start_count", "set_counted_quantity", "fill_pending_with_expected", "ensure_count_line_from_scan",
          "finalize_count", "cancel_count"}},
        {SERVICE_OPERATIONS,
         PERM_EXPORT,
         {"export_material_labels", "export_material_labels_custom", "export_location_labels"}},

        {SERVICE_REPORTS, NONE, {"inventory_report", "movement_report", "commercial_report"}},
        {SERVICE_REPORTS, PERM_EXPORT, {"export_csv", "export_pdf"}},

        {SERVICE_TRANSFER, PERM_BACKUP, {"export_package", "import_package"}},
    };
    std::vector<OperationPermission> table;
    for (const Group& group : groups) {
        for (std::string_view operation : group.operations) {
            // One row per name: the first catalog group gives 4 rows without a permission and the
            // second 11 with PERM_CATALOG_MANAGE, 15 for that service.
            table.push_back({group.service, operation, group.permission});
        }
    }
    return table;
}

using Index = std::map<std::pair<std::string_view, std::string_view>, std::optional<QString>>;

// Built on the first lookup and then shared by all later ones. If building throws, the static
// stays uninitialised and the next call tries again, so a duplicate row makes every lookup fail.
const Index& _index() {
    static const Index index = [] {
        Index built;
        for (const OperationPermission& row : permission_table()) {
            // emplace keeps the first row and reports false for a second one with the same key.
            // Without the test, the later permission would be dropped silently.
            if (!built.emplace(std::pair{row.service, row.operation}, row.permission).second) {
                throw std::logic_error("duplicate operation in the permission table");
            }
        }
        return built;
    }();
    return index;
}

}  // namespace

const std::vector<OperationPermission>& permission_table() {
    // The reference returned stays valid until the program ends.
    static const std::vector<OperationPermission> table = _build_table();
    return table;
}

std::optional<QString> required_permission(std::string_view service, std::string_view operation) {
    const auto row = _index().find({service, operation});
    // Kept apart from a row that holds no permission: that one is found and returns an empty
    // optional, while a missing row throws.
    if (row == _index().end()) {
        throw std::logic_error("operation missing from the permission table: " + std::string(service) + "." +
                               std::string(operation));
    }
    return row->second;
}

std::optional<QString> missing_permission(const AuthSession& session, std::string_view service,
                                          std::string_view operation) {
    const std::optional<QString> permission = required_permission(service, operation);
    // The session is asked only when a permission is required. For "delete_material" of the
    // inventory, a session without PERM_ARTICLES_MANAGE gets that name back; for "list_materials"
    // the result is always empty.
    if (permission && !session.has_permission(*permission)) {
        return permission;
    }
    return std::nullopt;
}

// The service name is kept as a view, so the caller must pass text that outlives the guard, as the
// SERVICE_ constants do.
PermissionGuard::PermissionGuard(AuthSession session, std::string_view service)
    : session_(std::move(session)), service_(service) {}

void PermissionGuard::check(std::string_view operation) const {
    // A result that holds a value means refusal. The permission's name is dropped here, and the
    // exception carries the same message for every operation.
    if (missing_permission(session_, service_, operation)) {
        throw PermissionDeniedError(PERMISSION_DENIED_MESSAGE);
    }
}

}  // namespace almacenario
