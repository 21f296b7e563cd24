/*
 * Builds the service stack once per test object and controls the modal dialogs that would
 * otherwise block a test. Two services share the same repositories over one temporary database, so
 * what one writes the other can read. The dialog helpers act from inside the event loop: they must
 * be set up before the call that opens a dialog, because that call does not return until the
 * dialog is closed. A forwarding catalogue can stand in front of the real one to make listings
 * fail on demand.
 */
#pragma once

// Helpers of the locations, catalogues and manager tests: the real catalogue and inventory services
// over a fresh database, a few builders, and answers to the modal boxes the code under test opens.

#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_service.h"
#include "application/inventory/inventory_service.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"
#include "shell_test_support.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace almacenario::testing {

// Members are initialised in the order they are declared: database, repositories, services. Each
// level uses the one before it, so reordering them would pass on objects that are not constructed
// yet. Destruction runs the other way, with the database last.
struct StructureServices {
    StructureServices() { test_application(); }

    TempDatabase temp;
    std::shared_ptr<SQLiteCatalogRepository> catalog_store =
        std::make_shared<SQLiteCatalogRepository>(temp.shared());
    std::shared_ptr<SQLiteLocationRepository> location_store =
        std::make_shared<SQLiteLocationRepository>(temp.shared());
    // Both services get the same two repository objects, not separate ones over the same database.
    std::shared_ptr<CatalogService> catalog = std::make_shared<CatalogService>(catalog_store, location_store);
    std::shared_ptr<InventoryService> inventory = std::make_shared<InventoryService>(
        catalog_store, location_store, std::make_shared<SQLiteMaterialRepository>(temp.shared()),
        std::make_shared<SQLiteStockRepository>(temp.shared()));

    // Fills in just the two services built here; anything else AuthorizedServices holds keeps its
    // default.
    AuthorizedServices services() const {
        AuthorizedServices services;
        services.catalog = catalog;
        services.inventory = inventory;
        return services;
    }

    // Returns only the id, which is what later calls need to nest a child under it; no parent_id
    // means top level.
    Id location(const QString& name, std::optional<Id> parent_id = std::nullopt, const QString& code = {}) {
        return catalog->create_location({.parent_id = parent_id, .code = code, .name = name}).id;
    }
    Location get_location(Id id) { return catalog->get_location(id); }
    // The ids of the active children of `parent_id` (none = top level) in their stored order.
    std::vector<Id> children(std::optional<Id> parent_id) {
        std::vector<Id> ids;
        for (const Location& location : catalog->list_locations(false)) {
            // Two empty optionals compare equal, so passing none picks the top level. Only direct
            // children match, not their descendants.
            if (location.parent_id == parent_id) {
                ids.push_back(location.id);
            }
        }
        return ids;
    }
    Id category(const QString& name, std::optional<Id> parent_id = std::nullopt,
                const QString& description = {}) {
        return catalog->create_category({.name = name, .description = description, .parent_id = parent_id})
            .id;
    }
    void set_category_active(Id id, bool active) {
        // Inactive entries are listed too, otherwise a category could be switched off but never
        // found again to switch it on. The loop works on copies, so the change takes effect
        // through update_category(). An unknown id changes nothing.
        for (Category category : catalog->list_categories(true)) {
            if (category.id == id) {
                category.active = active;
                catalog->update_category(category);
            }
        }
    }
    void set_unit_active(Id id, bool active) {
        // Same approach as for categories: search the full list, inactive units included, and
        // write back the changed copy.
        for (Unit unit : catalog->list_units(true)) {
            if (unit.id == id) {
                unit.active = active;
                catalog->update_unit(unit);
            }
        }
    }
    void set_location_active(Id id, bool active) {
        // Locations can be fetched by id, so no search through a list is needed here.
        Location location = catalog->get_location(id);
        location.active = active;
        catalog->update_location(location);
    }
    Id unit(const QString& name, const QString& symbol = {}, bool decimals = false) {
        return catalog->create_unit({.name = name, .symbol = symbol, .allow_decimals = decimals}).id;
    }
};

// What a closed message box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    // Grows by one per answered box while the other fields are overwritten. A SeenBox used for
    // several answers thus holds the last box and the total.
    int count = 0;
};

// Answers the next message box with `button` (which must be on it), recording what it showed.
inline void answer_box(SeenBox* seen, QMessageBox::StandardButton button) {
    // The lambda keeps the raw pointer and runs later, so `seen` must outlive the box. Pass null
    // when only the answer matters.
    when_modal<QMessageBox>([seen, button](QMessageBox* box) {
        if (seen != nullptr) {
            // Everything is read before the click, since clicking closes the box and lets the code
            // that opened it go on.
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->default_button = box->standardButton(box->defaultButton());
            ++seen->count;
        }
        QAbstractButton* target = box->button(button);
        if (target == nullptr) {
            ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
            // Without the expected button the box is still dismissed, so the test fails with a
            // message instead of waiting forever.
            box->reject();
            return;
        }
        target->click();
    });
}

// Fails the test if a modal widget of type W appears while it lives, and closes it so nothing hangs.
template <typename W = QWidget>
class ForbidModal {
public:
    // The timer belongs to this object, so the watch ends when it is destroyed. The lambda
    // captures nothing and cannot be left with a dangling reference.
    ForbidModal() : timer_(std::make_unique<QTimer>()) {
        QObject::connect(timer_.get(), &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            // With the default W any modal widget counts; ForbidModal<QMessageBox> lets other
            // dialogs through. A widget that is no longer visible is already closing and is not
            // reported.
            if (W* widget = qobject_cast<W*>(modal); widget != nullptr && modal->isVisible()) {
                ADD_FAILURE() << "unexpected modal " << modal->metaObject()->className() << ": "
                              << modal->windowTitle().toStdString();
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    ADD_FAILURE() << box->text().toStdString();
                }
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    // done() ends the dialog's exec() with Rejected, so the calling code takes its
                    // cancel path. Modal widgets that are not dialogs are simply closed.
                    dialog->done(QDialog::Rejected);
                } else {
                    modal->close();
                }
            }
        });
        // Timers keep firing in the nested event loop of a modal exec(), which is what lets this
        // one reach a dialog while the test itself is blocked.
        timer_->start(10);
    }

private:
    std::unique_ptr<QTimer> timer_;
};

// Runs what the code under test queued (a drop is carried out from the event loop).
inline void run_queued() {
    // Handling one event may queue another; the repeated passes give such follow-up events a
    // chance to run too.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// A catalogue service that forwards to another one and fails its listings while `fail_lists` is set.
class FlakyCatalog : public CatalogApi {
public:
    // Shares ownership of the inner service, which must not be null because the calls are
    // forwarded to it unchecked.
    explicit FlakyCatalog(std::shared_ptr<CatalogApi> inner) : inner_(std::move(inner)) {}

    // May be switched at any moment, for instance after a page has loaded, to make just the next
    // refresh fail.
    bool fail_lists = false;

    std::vector<Category> list_categories(bool include_inactive) override {
        check();
        return inner_->list_categories(include_inactive);
    }
    // Creating, updating, moving, deleting and get_location() skip check(), so they still work
    // while the listings fail. A test can thus have a change succeed and the reload after it fail.
    Category create_category(const CategoryFields& fields) override {
        return inner_->create_category(fields);
    }
    Category update_category(const Category& category) override { return inner_->update_category(category); }
    void delete_category(Id id) override { inner_->delete_category(id); }
    std::vector<Unit> list_units(bool include_inactive) override {
        check();
        return inner_->list_units(include_inactive);
    }
    Unit create_unit(const UnitFields& fields) override { return inner_->create_unit(fields); }
    Unit update_unit(const Unit& unit) override { return inner_->update_unit(unit); }
    void delete_unit(Id id) override { inner_->delete_unit(id); }
    std::vector<Location> list_locations(bool include_inactive) override {
        check();
        return inner_->list_locations(include_inactive);
    }
    Location get_location(Id id) override { return inner_->get_location(id); }
    Location create_location(const LocationFields& fields) override {
        return inner_->create_location(fields);
    }
    Location update_location(const Location& location) override { return inner_->update_location(location); }
    Location move_location(Id id, std::optional<Id> parent_id, int position) override {
        return inner_->move_location(id, parent_id, position);
    }
    Location duplicate_location_subtree(Id id) override { return inner_->duplicate_location_subtree(id); }
    bool delete_location(Id id) override { return inner_->delete_location(id); }

private:
    void check() const {
        if (fail_lists) {
            // Thrown before the inner service is called, so a failed listing has no effect on it.
            throw std::runtime_error("disco no disponible");
        }
    }
    std::shared_ptr<CatalogApi> inner_;
};

}  // namespace almacenario::testing
