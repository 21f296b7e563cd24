#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

class QPushButton;

namespace almacenario {

class MoneyPairWidget;

// An article's sale price in each of the three tariffs. "Guardar tarifas" checks all three prices
// first and stores them together, so a bad value leaves every tariff as it was.
class TariffPricesDialog : public QDialog {
    Q_OBJECT

public:
    struct TariffEditor {
        QString code;
        MoneyPairWidget* editor = nullptr;
    };

    TariffPricesDialog(const AuthorizedServices& services, Material material, QWidget* parent = nullptr);

    void reload();
    // True when the three prices were stored.
    bool save();

    MoneyPairWidget* editor(const QString& tariff_code) const;
    QPushButton* save_button() const { return save_button_; }
    QPushButton* customer_types_button() const { return customer_types_button_; }

private:
    AuthorizedServices services_;
    Material material_;
    std::vector<TariffEditor> editors_;
    QPushButton* save_button_ = nullptr;
    QPushButton* customer_types_button_ = nullptr;
};

}  // namespace almacenario
