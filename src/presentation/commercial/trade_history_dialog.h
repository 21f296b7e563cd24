#pragma once

#include "application/authorization/authorized_services.h"
#include "application/commercial/commercial_records.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace almacenario {

class CommercialTableModel;

// The trade documents with the global economic figures; shows a document's lines and reverses a
// document. The figures are read on opening and after a document was recorded or reversed, not on
// every filter change: they cover all dates and articles whatever the filters say.
class TradeHistoryDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int SEARCH_DELAY_MS = 150;

    TradeHistoryDialog(const AuthorizedServices& services, std::optional<Id> material_id = std::nullopt,
                       QWidget* parent = nullptr);

    void refresh_list();
    void refresh_summary();
    void new_document();
    void show_detail();
    void reverse_selected();

    const std::vector<TradeDocument>& documents() const { return documents_; }
    std::optional<Id> selected_id() const;

    QLineEdit* search_field() const { return search_; }
    QComboBox* type_field() const { return type_; }
    QTableView* table() const { return table_; }
    QLabel* purchases_card() const { return purchases_; }
    QLabel* sales_card() const { return sales_; }
    QLabel* result_card() const { return result_; }
    QLabel* losses_card() const { return losses_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* detail_button() const { return detail_button_; }
    QPushButton* reverse_button() const { return reverse_button_; }
    QPushButton* suppliers_button() const { return suppliers_button_; }
    QPushButton* customer_types_button() const { return customer_types_button_; }

private:
    void build();

    AuthorizedServices services_;
    std::optional<Id> material_id_;
    std::vector<TradeDocument> documents_;

    QLineEdit* search_ = nullptr;
    QTimer* search_timer_ = nullptr;
    QComboBox* type_ = nullptr;
    QLabel* purchases_ = nullptr;
    QLabel* sales_ = nullptr;
    QLabel* result_ = nullptr;
    QLabel* losses_ = nullptr;
    QTableView* table_ = nullptr;
    CommercialTableModel* model_ = nullptr;
    QPushButton* new_button_ = nullptr;
    QPushButton* detail_button_ = nullptr;
    QPushButton* reverse_button_ = nullptr;
    QPushButton* suppliers_button_ = nullptr;
    QPushButton* customer_types_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

// The modal window with one document's heading and lines.
class TradeDetailDialog : public QDialog {
    Q_OBJECT

public:
    TradeDetailDialog(const TradeDocument& document, const std::vector<TradeLine>& lines,
                      QWidget* parent = nullptr);

    QLabel* heading() const { return heading_; }
    QTableView* table() const { return table_; }

private:
    QLabel* heading_ = nullptr;
    QTableView* table_ = nullptr;
};

// Opens the trade history over `parent`.
void open_trade_history(QWidget* parent, const AuthorizedServices& services,
                        std::optional<Id> material_id = std::nullopt);

}  // namespace almacenario
