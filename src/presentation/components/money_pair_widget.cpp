#include "presentation/components/money_pair_widget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace almacenario {
namespace {

constexpr double MAX_AMOUNT = 999999999.0;

QDoubleSpinBox* amount_box(QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    // A point as decimal separator, like every amount the program shows.
    box->setLocale(QLocale::c());
    box->setRange(0.0, MAX_AMOUNT);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" €"));
    box->setGroupSeparatorShown(false);
    return box;
}

// The amount a box shows, read from its text so that no binary fraction enters the calculation.
QString amount_text(const QDoubleSpinBox* box) {
    const QString text = box->cleanText().trimmed();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// 21.00 as "21", 10.50 as "10.5": the way the VAT list writes its rates.
QString plain_number(const Decimal& value) {
    QString text = value.to_string();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    return text;
}

}  // namespace

MoneyPairWidget::MoneyPairWidget(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!title.isEmpty()) {
        auto* caption = new QLabel(title, this);
        caption->setObjectName(QStringLiteral("MetricLabel"));
        layout->addWidget(caption);
    }
    auto* form = new QFormLayout;
    layout->addLayout(form);

    vat_ = new QComboBox(this);
    vat_->setEditable(true);
    vat_->addItems({QStringLiteral("21"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("0")});
    vat_->setInsertPolicy(QComboBox::NoInsert);
    net_ = amount_box(this);
    gross_ = amount_box(this);
    form->addRow(QStringLiteral("IVA %"), vat_);
    form->addRow(QStringLiteral("Sin IVA"), net_);
    form->addRow(QStringLiteral("Con IVA"), gross_);

    connect(net_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!guard_) {
            input_mode_ = INPUT_MODE_NET;
            recalculate();
        }
    });
    connect(gross_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!guard_) {
            input_mode_ = INPUT_MODE_GROSS;
            recalculate();
        }
    });
    connect(vat_, &QComboBox::editTextChanged, this, [this] {
        if (!guard_) {
            recalculate();
        }
    });
}

void MoneyPairWidget::set_values(const Money& net, const Money& gross, const Percent& vat_percent,
                                 const QString& input_mode) {
    guard_ = true;
    vat_->setEditText(plain_number(vat_percent));
    write_amount(net_, net);
    write_amount(gross_, gross);
    input_mode_ = input_mode == INPUT_MODE_GROSS ? INPUT_MODE_GROSS : INPUT_MODE_NET;
    guard_ = false;
    recalculate();
}

void MoneyPairWidget::reset() {
    set_values(Money{}, Money{}, default_vat(), INPUT_MODE_NET);
}

PriceCalculation MoneyPairWidget::calculation() const {
    const QString vat_text = vat_->currentText().trimmed();
    PriceInput input{.vat_percent = vat_text.isEmpty() ? QStringLiteral("21") : vat_text,
                     .input_mode = input_mode_};
    if (input_mode_ == INPUT_MODE_GROSS) {
        input.gross = amount_text(gross_);
    } else {
        input.net = amount_text(net_);
    }
    return PriceCalculator::calculate(input);
}

void MoneyPairWidget::recalculate() {
    PriceCalculation result;
    try {
        result = calculation();
    } catch (const std::exception&) {
        return;  // keeps the last consistent values while the user is still typing
    }
    guard_ = true;
    // The side being typed already shows its value; rewriting it would move the cursor mid-number.
    if (input_mode_ == INPUT_MODE_GROSS) {
        write_amount(net_, result.net);
    } else {
        write_amount(gross_, result.gross);
    }
    guard_ = false;
}

void MoneyPairWidget::write_amount(QDoubleSpinBox* box, const Money& amount) {
    // Whole cents over 100 is the double nearest the two-decimal amount, which the box shows exactly.
    box->setValue(static_cast<double>(money_to_cents(amount)) / 100.0);
}

}  // namespace almacenario
