/*
 * Edits the sale prices of one material, with one net and gross editor for each of three fixed
 * tariffs. The constructor builds the editors and then calls reload(), which fills them from the
 * commercial service; save() reads them all, sends one request and reloads. The editors_ vector
 * ties each tariff code to its widget, and lookup, loading and saving all loop over it. Without a
 * commercial service nothing is loaded or stored.
 */
#include "presentation/commercial/tariff_prices_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/commercial/commercial_api.h"
#include "presentation/commercial/commercial_view_helpers.h"
#include "presentation/commercial/customer_type_manager_dialog.h"
#include "presentation/components/money_pair_widget.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/rights.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace almacenario {

TariffPricesDialog::TariffPricesDialog(const AuthorizedServices& services, Material material, QWidget* parent)
    : QDialog(parent), services_(services), material_(std::move(material)) {
    // From here on material_ is read, because the parameter has been moved from.
    setWindowTitle(QStringLiteral("Tarifas de venta · %1").arg(material_.sku));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(material_.sku + QStringLiteral(" · ") + material_.name, this);
    // Plain text keeps an article name that contains markup, such as "<b>", from being rendered as
    // formatting.
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    // The code is what is compared and stored, the title only what is shown. A code must equal the
    // service's tariff_code exactly, or its editor stays blank after loading.
    const std::pair<QString, QString> tariffs[] = {
        {QStringLiteral("mayorista"), QStringLiteral("Mayorista")},
        {QStringLiteral("minorista"), QStringLiteral("Minorista")},
        {QStringLiteral("particular"), QStringLiteral("Particular")},
    };
    for (const auto& [code, title] : tariffs) {
        auto* group = new QGroupBox(title, this);
        auto* group_layout = new QVBoxLayout(group);
        auto* editor = new MoneyPairWidget(QString(), group);
        group_layout->addWidget(editor);
        layout->addWidget(group);
        // The group box owns the widget through Qt's parent link; editors_ only points to it.
        editors_.push_back({code, editor});
    }
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    customer_types_button_ = make_button(QStringLiteral("Tipos de cliente y descuentos"), false, this);
    save_button_ = make_button(QStringLiteral("Guardar tarifas"), true, this);
    auto* close = make_button(QStringLiteral("Cerrar"), false, this);
    buttons->addWidget(customer_types_button_);
    buttons->addStretch(1);
    buttons->addWidget(save_button_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(customer_types_button_, &QPushButton::clicked, this,
            [this] { open_customer_type_manager(this, services_); });

    offer_if_allowed(save_button_, services_, SERVICE_COMMERCIAL, "save_tariff_prices");
    connect(save_button_, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(780, 720);
    reload();
}

// Matches the code exactly, so "mayorista" is found but the title "Mayorista" is not. An unknown
// code gives null, which the caller has to check.
MoneyPairWidget* TariffPricesDialog::editor(const QString& tariff_code) const {
    for (const TariffEditor& entry : editors_) {
        if (entry.code == tariff_code) {
            return entry.editor;
        }
    }
    return nullptr;
}

void TariffPricesDialog::reload() {
    if (!services_.commercial) {
        return;
    }
    report_errors(this, [&] {
        // The prices are fetched before the first editor is reset, so a read that throws leaves
        // the editors as they were. After a successful read, unsaved edits are replaced.
        const std::vector<TariffPrice> prices = services_.commercial->list_tariff_prices(material_.id);
        for (const TariffEditor& entry : editors_) {
            // Reset first, so a tariff without a stored price does not keep showing an earlier
            // one.
            entry.editor->reset();
            for (const TariffPrice& price : prices) {
                if (price.tariff_code == entry.code) {
                    entry.editor->set_values(price.net, price.gross, price.vat_percent, price.input_mode);
                }
            }
        }
    });
}

// Returns false without a message when there is no commercial service; other failures are reported
// to the user.
bool TariffPricesDialog::save() {
    if (!services_.commercial) {
        return false;
    }
    const bool saved = report_errors(this, [&] {
        std::vector<TariffPriceRequest> requests;
        for (const TariffEditor& entry : editors_) {
            // Every editor is evaluated before the single service call below, so an exception from
            // the third price also stops the first two from being sent.
            const PriceCalculation price = entry.editor->calculation();
            requests.push_back({.tariff_code = entry.code,
                                .price = {.net = price.net,
                                          .gross = price.gross,
                                          .vat_percent = price.vat_percent,
                                          .input_mode = price.input_mode}});
        }
        services_.commercial->save_tariff_prices(material_.id, requests);
    });
    if (saved) {
        QMessageBox::information(this, QStringLiteral("Almacenario"), QStringLiteral("Tarifas guardadas."));
        // Shows the values as the service now holds them instead of as they were typed.
        reload();
    }
    return saved;
}

}  // namespace almacenario
