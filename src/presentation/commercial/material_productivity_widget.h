#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"

#include <QGroupBox>
#include <optional>

class QLineEdit;
class QPushButton;

namespace almacenario {

// The article manager's commercial panel: the article's tags and the buttons that open its suppliers,
// sale tariffs, stock per location and trade history.
class MaterialProductivityWidget : public QGroupBox {
    Q_OBJECT

public:
    explicit MaterialProductivityWidget(const AuthorizedServices& services, QWidget* parent = nullptr);

    // No current article: the tags are cleared and the buttons disabled.
    void new_record();
    // Makes `material` current and shows its tags (a failure to read them leaves the field empty).
    void load_material(const Material& material);
    // Called after the article itself was saved: stores the tags field. Errors reach the caller.
    void persist_after_save(const Material& material);

    const std::optional<Material>& current() const { return current_; }
    QLineEdit* tags_field() const { return tags_; }
    QPushButton* suppliers_button() const { return suppliers_button_; }
    QPushButton* tariffs_button() const { return tariffs_button_; }
    QPushButton* stock_button() const { return stock_button_; }
    QPushButton* trade_button() const { return trade_button_; }

private:
    void update_buttons();

    AuthorizedServices services_;
    std::optional<Material> current_;
    QLineEdit* tags_ = nullptr;
    QPushButton* suppliers_button_ = nullptr;
    QPushButton* tariffs_button_ = nullptr;
    QPushButton* stock_button_ = nullptr;
    QPushButton* trade_button_ = nullptr;
};

// The per-article windows, opened over `parent`.
void open_supplier_links(QWidget* parent, const AuthorizedServices& services, const Material& material);
void open_tariff_prices(QWidget* parent, const AuthorizedServices& services, const Material& material);
void open_stock_locations(QWidget* parent, const AuthorizedServices& services, const Material& material);

}  // namespace almacenario
