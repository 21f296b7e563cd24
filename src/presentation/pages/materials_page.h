#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/page.h"

#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace almacenario {

class MaterialTableModel;

// The articles page: search and filters over the active articles, and the way into the article
// manager and the movement dialog.
class MaterialsPage : public Page {
    Q_OBJECT

public:
    explicit MaterialsPage(const AuthorizedServices& services, QWidget* parent = nullptr);

    // refresh_filters() then refresh_table().
    void refresh() override;
    // "Nuevo artículo" (Ctrl+N), offered by the window whatever page is shown.
    QList<QAction*> window_actions() override;

    // Rebuilds the category and location lists, keeping the chosen entries while they are listed.
    void refresh_filters();
    // Lists the articles for the search text and filters, keeping the selected article selected.
    void refresh_table();
    // Runs a pending search at once instead of after the typing pause.
    void apply_search();

    void new_material();
    // "Proveedores": the supplier manager; "Compras / ventas": the trade history of every article.
    void open_suppliers();
    void open_trade_history();
    void edit_selected();
    void movement_selected(MovementType movement_type);
    // "Escáner" and F8: the scanner dialog; an article it asks to open goes to the article manager.
    void open_scanner();
    // "Etiqueta": the article-label sheet of the selected article.
    void export_selected_label();

    // Preselect a filter; an id that is not listed selects "Todas las categorías"/"Todas las ubicaciones".
    void set_category_filter(Id category_id);
    void set_location_filter(Id location_id);

    // The id of the article in the current row, from the list last shown.
    std::optional<Id> selected_material_id() const;

    QLineEdit* search_field() const { return search_; }
    QComboBox* category_filter() const { return category_filter_; }
    QComboBox* location_filter() const { return location_filter_; }
    QComboBox* status_filter() const { return status_filter_; }
    QTableView* table() const { return table_; }
    MaterialTableModel* model() const { return model_; }
    QLabel* count_label() const { return count_label_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* suppliers_button() const { return suppliers_button_; }
    QPushButton* trade_button() const { return trade_button_; }
    QPushButton* edit_button() const { return edit_button_; }
    QPushButton* entry_button() const { return entry_button_; }
    QPushButton* exit_button() const { return exit_button_; }
    QPushButton* adjust_button() const { return adjust_button_; }
    QPushButton* scanner_button() const { return scanner_button_; }
    QPushButton* label_button() const { return label_button_; }
    QAction* scanner_action() const { return scanner_action_; }

private:
    void open_manager(std::optional<Id> material_id);
    // Emits changed() and makes sure the page shows the change, reloading it once.
    void announce_change();
    void update_buttons();
    bool reload_filter_lists();

    AuthorizedServices services_;

    QLineEdit* search_ = nullptr;
    QTimer* search_timer_ = nullptr;
    QComboBox* category_filter_ = nullptr;
    QComboBox* location_filter_ = nullptr;
    QComboBox* status_filter_ = nullptr;
    QPushButton* new_button_ = nullptr;
    QPushButton* suppliers_button_ = nullptr;
    QPushButton* trade_button_ = nullptr;
    QTableView* table_ = nullptr;
    MaterialTableModel* model_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    QPushButton* entry_button_ = nullptr;
    QPushButton* exit_button_ = nullptr;
    QPushButton* adjust_button_ = nullptr;
    QPushButton* scanner_button_ = nullptr;
    QPushButton* label_button_ = nullptr;
    QLabel* count_label_ = nullptr;
    QAction* new_action_ = nullptr;
    QAction* scanner_action_ = nullptr;
    int table_reloads_ = 0;
};

}  // namespace almacenario
