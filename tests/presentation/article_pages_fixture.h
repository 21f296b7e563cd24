#pragma once

// Shared by the tests of the summary, articles and movements pages, the movement dialog and the article
// manager: real services over a fresh database, a call-counting inventory decorator, and a driver that
// answers the modal boxes and dialogs those widgets open.

#include "app/build_services.h"
#include "application/application_services.h"
#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_service.h"
#include "application/inventory/inventory_service.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"
#include "support/temp_database.h"
#include "test_application.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace almacenario::testing {

// Processes events until `done` holds or two seconds passed; returns `done()`.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Types text as the keyboard would (QTest::keyClicks cannot carry non-ASCII text).
inline void type_text(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

inline void press_key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// Inventory decorator that counts calls and can be told to fail chosen operations.
class ScriptedInventory : public InventoryApi {
public:
    explicit ScriptedInventory(std::shared_ptr<InventoryApi> inner) : inner_(std::move(inner)) {}

    std::map<std::string, int> calls;
    std::map<std::string, bool> failing;

    std::vector<Material> list_materials(const MaterialQuery& query) override {
        enter("list_materials");
        return inner_->list_materials(query);
    }
    std::vector<MaterialRow> list_material_rows(const MaterialQuery& query) override {
        enter("list_material_rows");
        return inner_->list_material_rows(query);
    }
    std::vector<MaterialChoice> list_material_choices() override {
        enter("list_material_choices");
        return inner_->list_material_choices();
    }
    Material get_material(Id id) override {
        enter("get_material");
        return inner_->get_material(id);
    }
    QString suggest_next_sku() override {
        enter("suggest_next_sku");
        return inner_->suggest_next_sku();
    }
    Material create_material(const MaterialFields& fields) override {
        enter("create_material");
        return inner_->create_material(fields);
    }
    Material update_material(const Material& material) override {
        enter("update_material");
        return inner_->update_material(material);
    }
    std::vector<Id> save_materials(const std::vector<MaterialSave>& batch) override {
        enter("save_materials");
        return inner_->save_materials(batch);
    }
    void delete_material(Id id) override {
        enter("delete_material");
        inner_->delete_material(id);
    }
    Movement register_entry(Id id, double quantity, const MovementDetails& details) override {
        enter("register_entry");
        return inner_->register_entry(id, quantity, details);
    }
    Movement register_exit(Id id, double quantity, const MovementDetails& details) override {
        enter("register_exit");
        return inner_->register_exit(id, quantity, details);
    }
    std::size_t set_stocks(const std::vector<std::pair<Id, double>>& targets,
                           const MovementDetails& details) override {
        enter("set_stocks");
        return inner_->set_stocks(targets, details);
    }
    std::optional<Movement> set_stock(Id id, double target, const MovementDetails& details) override {
        enter("set_stock");
        return inner_->set_stock(id, target, details);
    }
    std::vector<Movement> list_movements(const MovementQuery& query) override {
        enter("list_movements");
        return inner_->list_movements(query);
    }
    DashboardSummary get_dashboard_summary() override {
        enter("get_dashboard_summary");
        return inner_->get_dashboard_summary();
    }

private:
    void enter(const std::string& operation) {
        ++calls[operation];
        if (failing[operation]) {
            throw std::runtime_error("fallo simulado de " + operation);
        }
    }

    std::shared_ptr<InventoryApi> inner_;
};

// The catalogue and inventory services on the SQLite stores, seen through the permission proxy of a
// session with every permission (or the ones given). The schema seeds the unit "Unidad" (id 1).
struct ArticleServices {
    TempDatabase temp;
    WiredServices wired = wire_services(temp.shared());
    std::shared_ptr<SQLiteCatalogRepository> catalog_store = wired.catalog_store;
    std::shared_ptr<SQLiteLocationRepository> location_store = wired.location_store;
    std::shared_ptr<SQLiteMaterialRepository> material_store = wired.material_store;
    std::shared_ptr<SQLiteStockRepository> stock_store = wired.stock_store;
    std::shared_ptr<CatalogService> catalog = wired.catalog;
    std::shared_ptr<InventoryService> inventory_service = wired.inventory;
    // What the widgets call, in front of the real service.
    std::shared_ptr<ScriptedInventory> inventory = std::make_shared<ScriptedInventory>(inventory_service);

    AuthorizedServices authorized(const PermissionSet& permissions = ALL_PERMISSIONS) {
        ApplicationServices services;
        services.catalog = catalog;
        services.inventory = inventory;
        AuthSession session;
        session.user_id = 1;
        session.username = QStringLiteral("prueba");
        session.display_name = QStringLiteral("Prueba");
        session.permissions = permissions;
        return authorize_services(services, session);
    }

    Unit decimal_unit() {
        return catalog->create_unit(
            {.name = QStringLiteral("Kilogramo"), .symbol = QStringLiteral("kg"), .allow_decimals = true});
    }

    Material article(const QString& sku, const QString& name, MaterialFields fields = {}) {
        fields.sku = sku;
        fields.name = name;
        if (fields.unit_id == 0) {
            fields.unit_id = 1;
        }
        return inventory_service->create_material(fields);
    }

    Material with_stock(const Material& material, double quantity) {
        if (quantity > 0) {
            inventory_service->register_entry(material.id, quantity);
        }
        return inventory_service->get_material(material.id);
    }

    std::int64_t movement_count() {
        return temp.db().read([](Connection& c) {
            return c.query_int64(QStringLiteral("SELECT COUNT(*) FROM movements")).value_or(0);
        });
    }
};

// A box or dialog seen by the driver.
struct SeenBox {
    QString title;
    QString text;
};

// Answers every modal window that opens while it lives: message boxes are recorded and closed (a
// question takes the next scripted answer, No when none is left); other dialogs are handed to the next
// scripted handler, or rejected when none is left. Actions run from the event loop, never inside the
// polling timer, so that the boxes they open in turn are answered too.
class ModalDriver : public QObject {
public:
    using DialogHandler = std::function<void(QDialog&)>;

    ModalDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    void answer(QMessageBox::StandardButton button) { answers_.push_back(button); }
    void handle(DialogHandler handler) { handlers_.push_back(std::move(handler)); }

    std::vector<SeenBox> boxes;
    int dialogs_seen = 0;

    QStringList texts() const {
        QStringList result;
        for (const SeenBox& box : boxes) {
            result << box.text;
        }
        return result;
    }

private:
    void poll() {
        QWidget* active = QApplication::activeModalWidget();
        if (active == nullptr || active == last_.data()) {
            return;
        }
        last_ = active;
        if (auto* box = qobject_cast<QMessageBox*>(active)) {
            boxes.push_back({box->windowTitle(), box->text()});
            QAbstractButton* button = nullptr;
            if (box->button(QMessageBox::Yes) != nullptr) {
                QMessageBox::StandardButton choice = QMessageBox::No;
                if (!answers_.empty()) {
                    choice = answers_.front();
                    answers_.pop_front();
                }
                button = box->button(choice);
            }
            if (button == nullptr) {
                button = box->button(QMessageBox::Ok);
            }
            if (button == nullptr && !box->buttons().isEmpty()) {
                button = box->buttons().first();
            }
            QPointer<QAbstractButton> target(button);
            QTimer::singleShot(0, this, [target] {
                if (target) {
                    target->click();
                }
            });
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(active)) {
            ++dialogs_seen;
            DialogHandler handler;
            if (!handlers_.empty()) {
                handler = std::move(handlers_.front());
                handlers_.pop_front();
            }
            QPointer<QDialog> target(dialog);
            QTimer::singleShot(0, this, [target, handler] {
                if (!target) {
                    return;
                }
                if (handler) {
                    handler(*target);
                } else {
                    target->reject();
                }
            });
        }
    }

    QTimer timer_;
    QPointer<QWidget> last_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::deque<DialogHandler> handlers_;
};

}  // namespace almacenario::testing
