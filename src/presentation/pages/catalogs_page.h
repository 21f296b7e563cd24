#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/page.h"

#include <optional>
#include <vector>

class QPushButton;
class QTableWidget;

namespace almacenario {

// Categories and units side by side, inactive ones included, with the doors to their managers.
class CatalogsPage : public Page {
    Q_OBJECT

public:
    explicit CatalogsPage(AuthorizedServices services, QWidget* parent = nullptr);

    // Reloads both tables; on failure the error is shown and the tables keep what they showed.
    void refresh() override;

    void new_category();
    void edit_category();
    void view_category_materials();
    void new_unit();
    void edit_unit();

    std::optional<Id> selected_category_id() const;
    std::optional<Id> selected_unit_id() const;
    const std::vector<Category>& categories() const { return categories_; }
    const std::vector<Unit>& units() const { return units_; }

    QTableWidget* categories_table() const { return categories_table_; }
    QTableWidget* units_table() const { return units_table_; }
    QPushButton* add_category_button() const { return add_category_button_; }
    QPushButton* edit_category_button() const { return edit_category_button_; }
    QPushButton* category_materials_button() const { return category_materials_button_; }
    QPushButton* add_unit_button() const { return add_unit_button_; }
    QPushButton* edit_unit_button() const { return edit_unit_button_; }

signals:
    void request_materials_for_category(Id category_id);

protected:
    bool event(QEvent* event) override;

private:
    // Loads and fills both tables; false on failure, after showing the error when `report` is set.
    bool load(bool report);
    void open_category_manager(std::optional<Id> initial_id);
    void open_unit_manager(std::optional<Id> initial_id);

    AuthorizedServices services_;
    std::vector<Category> categories_;
    std::vector<Unit> units_;
    bool loaded_ = false;

    QTableWidget* categories_table_;
    QTableWidget* units_table_;
    QPushButton* add_category_button_;
    QPushButton* edit_category_button_;
    QPushButton* category_materials_button_;
    QPushButton* add_unit_button_;
    QPushButton* edit_unit_button_;
};

}  // namespace almacenario
