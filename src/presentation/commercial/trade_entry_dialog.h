/*
 * Collects the lines of one trade document in memory and exposes them, together with the input
 * widgets, to the code that opens the dialog. Pending lines live in one vector, which callers can
 * read but not change. The trade history runs the dialog with exec() and takes Accepted as the
 * sign that its figures and list have to be read again.
 */
#pragma once

#include "application/authorization/authorized_services.h"
#include "application/commercial/commercial_records.h"

#include <QDialog>
#include <optional>
#include <vector>

// These classes are only named through pointers here, so their headers are not needed. Code that
// calls into a widget returned by an accessor has to include that widget's header itself.
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace almacenario {

class ArticlePicker;
class CommercialTableModel;
class MoneyPairWidget;

// Records one purchase, sale, return or loss with any number of lines. The lines wait in the dialog
// until "Confirmar operación" stores the whole document; a refused document keeps them.
class TradeEntryDialog : public QDialog {
    Q_OBJECT

public:
    // A pending line with its exact amounts.
    struct PendingLine {
        Id material_id = 0;
        QString article_label;
        // A binary floating-point number, unlike the Money and Percent values beside it.
        double quantity = 0.0;
        Money unit_net;
        Percent vat_percent;
        Percent discount_percent;
        // Empty when the line names no location; the text below is held separately and does not
        // tell the two cases apart by type.
        std::optional<Id> location_id;
        QString location_text;
    };

    // The trade history passes its own article filter as `initial_material_id`; nullopt means that
    // no article was given.
    TradeEntryDialog(const AuthorizedServices& services, std::optional<Id> initial_material_id = std::nullopt,
                     QWidget* parent = nullptr);

    // The net of a pending line exactly as the stored document computes it.
    static Money line_net(const PendingLine& line);

    void add_line();
    void remove_line();
    void confirm();

    // Returns the live vector, not a copy: references to its elements may dangle once a line is
    // added or removed.
    const std::vector<PendingLine>& lines() const { return lines_; }
    QString selected_type_code() const;

    QComboBox* type_field() const { return type_; }
    QDateTimeEdit* date_field() const { return date_; }
    QComboBox* supplier_field() const { return supplier_; }
    QLineEdit* customer_field() const { return customer_; }
    QComboBox* customer_type_field() const { return customer_type_; }
    QLineEdit* reference_field() const { return reference_; }
    QPlainTextEdit* notes_field() const { return notes_; }
    ArticlePicker* article_field() const { return article_; }
    QDoubleSpinBox* quantity_field() const { return quantity_; }
    QComboBox* location_field() const { return location_; }
    QDoubleSpinBox* discount_field() const { return discount_; }
    MoneyPairWidget* price_field() const { return price_; }
    QTableView* lines_table() const { return table_; }
    QLabel* total_label() const { return total_; }
    QPushButton* add_button() const { return add_button_; }
    QPushButton* remove_button() const { return remove_button_; }
    QPushButton* confirm_button() const { return confirm_button_; }

private:
    void build();
    void load_choices(std::optional<Id> initial_material_id);
    void on_type_changed();
    void on_article_changed();
    void prefill_price();
    void rebuild_table();

    // Held by value, so the object passed to the constructor may go away before the dialog does.
    AuthorizedServices services_;
    std::vector<CustomerType> customer_types_;
    std::vector<PendingLine> lines_;

    QComboBox* type_ = nullptr;
    QDateTimeEdit* date_ = nullptr;
    QComboBox* supplier_ = nullptr;
    QLineEdit* customer_ = nullptr;
    QComboBox* customer_type_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    ArticlePicker* article_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QComboBox* location_ = nullptr;
    QDoubleSpinBox* discount_ = nullptr;
    MoneyPairWidget* price_ = nullptr;
    QTableView* table_ = nullptr;
    CommercialTableModel* model_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QPushButton* remove_button_ = nullptr;
    QPushButton* confirm_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

// Opens the trade entry over `parent`; true when a document
// was recorded.
bool open_trade_entry(QWidget* parent, const AuthorizedServices& services,
                      std::optional<Id> material_id = std::nullopt);

}  // namespace almacenario
