#pragma once

#include "application/commercial/price_calculator.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;

namespace almacenario {

// A price edited without and with VAT at once. The side the user typed last (`input_mode`) is the
// one that counts; the other follows it through PriceCalculator, so the two never drift apart. Amounts
// are read from the boxes' texts and written from whole cents, never through a floating-point sum.
class MoneyPairWidget : public QWidget {
    Q_OBJECT

public:
    explicit MoneyPairWidget(const QString& title = {}, QWidget* parent = nullptr);

    // Writes every field without reacting to it, then recalculates in `input_mode` ("gross" only if
    // exactly that, anything else is "net").
    void set_values(const Money& net, const Money& gross, const Percent& vat_percent,
                    const QString& input_mode = INPUT_MODE_NET);
    // 0 / 0 at 21 % in mode net.
    void reset();

    // The price as the fields say; ValidationError when the VAT text cannot be read. An empty VAT
    // text counts as 21.
    PriceCalculation calculation() const;
    const QString& input_mode() const { return input_mode_; }

    QComboBox* vat_field() const { return vat_; }
    QDoubleSpinBox* net_field() const { return net_; }
    QDoubleSpinBox* gross_field() const { return gross_; }

private:
    void recalculate();
    void write_amount(QDoubleSpinBox* box, const Money& amount);

    QComboBox* vat_ = nullptr;
    QDoubleSpinBox* net_ = nullptr;
    QDoubleSpinBox* gross_ = nullptr;
    QString input_mode_ = INPUT_MODE_NET;
    bool guard_ = false;
};

}  // namespace almacenario
