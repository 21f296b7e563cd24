#pragma once

#include "application/authorization/authorized_services.h"
#include "application/operations/inventory_operations_records.h"
#include "presentation/operations/count_line_model.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace almacenario {

class ScanField;

// Physical counts: open one, scan or pick lines, type counted quantities, fill the rest, then close
// with adjustments or cancel. The count lives in the database, so the window can be closed and the
// count resumed later; reopening selects the open count first.
class PhysicalCountDialog : public QDialog {
    Q_OBJECT

public:
    // std::invalid_argument with the Spanish message when the services carry no operations service.
    explicit PhysicalCountDialog(const AuthorizedServices& services, QWidget* parent = nullptr);

    void start_count();
    // Refills the session list (signals blocked) and loads the chosen session: `select_id` when listed,
    // else the one selected before, else the first.
    void refresh_sessions(std::optional<Id> select_id = std::nullopt);
    void scan(const QString& text);
    void save_quantity();
    void fill_pending();
    void finalize();
    void cancel();

    std::optional<Id> selected_session_id() const;
    std::optional<Id> selected_line_id() const;
    const CountProgress& progress() const { return progress_; }

    QComboBox* scope_box() const { return scope_; }
    QLineEdit* notes_field() const { return notes_; }
    QPushButton* start_button() const { return start_button_; }
    QComboBox* session_box() const { return sessions_; }
    QLabel* progress_label() const { return progress_label_; }
    QLineEdit* filter_field() const { return filter_; }
    ScanField* scan_field() const { return scan_; }
    QTableView* table() const { return table_; }
    CountLineModel* model() const { return model_; }
    CountLineFilter* filter_model() const { return proxy_; }
    QDoubleSpinBox* count_box() const { return count_box_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* fill_button() const { return fill_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QPushButton* finalize_button() const { return finalize_button_; }
    QPushButton* close_button() const { return close_button_; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load_scopes();
    void load_session();
    void show_empty();
    void update_controls(bool open);
    void select_line(Id line_id);
    void load_selected_quantity();
    const StockCountLine* selected_line() const;

    AuthorizedServices services_;
    std::vector<StockCountSession> sessions_list_;
    std::optional<StockCountSession> session_;
    CountProgress progress_;

    QComboBox* scope_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QComboBox* sessions_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QLineEdit* filter_ = nullptr;
    ScanField* scan_ = nullptr;
    QTableView* table_ = nullptr;
    CountLineModel* model_ = nullptr;
    CountLineFilter* proxy_ = nullptr;
    QDoubleSpinBox* count_box_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* fill_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* finalize_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace almacenario
