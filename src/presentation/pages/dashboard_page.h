#pragma once

#include "application/authorization/authorized_services.h"
#include "presentation/page.h"

class QPushButton;
class QTableView;

namespace almacenario {

class MaterialTableModel;
class MetricCard;
class MovementTableModel;

// The summary page: three counters, the articles that need attention and the latest movements.
class DashboardPage : public Page {
    Q_OBJECT

public:
    explicit DashboardPage(const AuthorizedServices& services, QWidget* parent = nullptr);

    // Reloads the cards and both tables; on a failure shows it and changes nothing.
    void refresh() override;

    MetricCard* active_card() const { return active_card_; }
    MetricCard* low_card() const { return low_card_; }
    MetricCard* out_card() const { return out_card_; }
    QTableView* alerts_table() const { return alerts_table_; }
    MaterialTableModel* alerts_model() const { return alerts_model_; }
    QTableView* movements_table() const { return movements_table_; }
    MovementTableModel* movements_model() const { return movements_model_; }
    QPushButton* materials_button() const { return materials_button_; }

signals:
    // "Ver artículos": the window shows the articles page.
    void request_materials();

private:
    AuthorizedServices services_;
    MetricCard* active_card_ = nullptr;
    MetricCard* low_card_ = nullptr;
    MetricCard* out_card_ = nullptr;
    QPushButton* materials_button_ = nullptr;
    QTableView* alerts_table_ = nullptr;
    MaterialTableModel* alerts_model_ = nullptr;
    QTableView* movements_table_ = nullptr;
    MovementTableModel* movements_model_ = nullptr;
};

}  // namespace almacenario
