/*
 * Builds three counter cards and two tables in the constructor and gives them their figures in
 * refresh(). A refresh first gathers everything from the inventory service into local variables
 * and hands the results to the cards and table models only once all the reads have succeeded. The
 * summary counts steer the rest: they fill the cards and decide whether the alert rows are
 * requested.
 */
#include "presentation/pages/dashboard_page.h"

#include "application/inventory/inventory_api.h"
#include "domain/stock_status.h"
#include "presentation/components/metric_card.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/models/material_table_model.h"
#include "presentation/models/movement_table_model.h"
#include "presentation/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {
namespace {

// Sent to the service as the query's limit, so the page asks for at most twelve movements.
constexpr int RECENT_MOVEMENTS = 12;

// No font or colour is set here; the object name is what a style sheet can match.
QLabel* section_title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(OBJECT_SECTION_TITLE);
    return label;
}

}  // namespace

// Only builds widgets and calls no service, so the cards read 0 until the first refresh().
DashboardPage::DashboardPage(const AuthorizedServices& services, QWidget* parent)
    : Page(parent), services_(services) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);

    auto* cards = new QHBoxLayout();
    cards->setSpacing(14);
    active_card_ =
        new MetricCard(QStringLiteral("ARTÍCULOS"), QStringLiteral("0"), QStringLiteral("Activos"), this);
    low_card_ = new MetricCard(QStringLiteral("STOCK BAJO"), QStringLiteral("0"),
                               QStringLiteral("Requieren atención"), this);
    out_card_ = new MetricCard(QStringLiteral("AGOTADOS"), QStringLiteral("0"),
                               QStringLiteral("Sin existencias"), this);
    cards->addWidget(active_card_);
    cards->addWidget(low_card_);
    cards->addWidget(out_card_);
    layout->addLayout(cards);

    auto* attention = new QHBoxLayout();
    attention->addWidget(section_title(QStringLiteral("Atención de almacenario"), this));
    attention->addStretch(1);
    materials_button_ = new QPushButton(QStringLiteral("Ver artículos"), this);
    connect(materials_button_, &QPushButton::clicked, this, &DashboardPage::request_materials);
    attention->addWidget(materials_button_);
    layout->addLayout(attention);

    using MaterialColumn = MaterialTableModel::Column;
    // A view does not own its model, so the page is passed as the parent of this one and of the
    // movements model below.
    alerts_model_ = new MaterialTableModel({MaterialColumn::Code, MaterialColumn::Name, MaterialColumn::Stock,
                                            MaterialColumn::Minimum, MaterialColumn::Location},
                                           this);
    alerts_table_ = new QTableView(this);
    alerts_table_->setModel(alerts_model_);
    apply_table_defaults(*alerts_table_);
    hide_table_until_filled(*alerts_table_);
    // Both tables have stretch 1, so they share the height left over by the cards and titles
    // equally.
    layout->addWidget(alerts_table_, 1);

    layout->addWidget(section_title(QStringLiteral("Últimos movimientos"), this));
    using MovementColumn = MovementTableModel::Column;
    movements_model_ = new MovementTableModel(
        {MovementColumn::Date, MovementColumn::Code, MovementColumn::Article, MovementColumn::Type,
         MovementColumn::Quantity, MovementColumn::ResultingStock},
        this);
    // The section is looked up from the column instead of written as a number, so the heading
    // follows its column if the list above is reordered.
    movements_model_->setHeaderData(movements_model_->section_of(MovementColumn::ResultingStock),
                                    Qt::Horizontal, QStringLiteral("Stock resultante"));
    movements_table_ = new QTableView(this);
    movements_table_->setModel(movements_model_);
    apply_table_defaults(*movements_table_);
    hide_table_until_filled(*movements_table_);
    layout->addWidget(movements_table_, 1);
}

void DashboardPage::refresh() {
    // A named local, so it lives until refresh() returns, including the early return after a
    // failed read.
    const RevealTables reveal{alerts_table_, movements_table_};
    DashboardSummary summary;
    std::vector<MaterialRow> alerts;
    std::vector<Movement> movements;
    if (!report_errors(this, [&] {
            InventoryApi& inventory = *services_.inventory;
            summary = inventory.get_dashboard_summary();
            // The counts already say whether any article needs attention; only then are the alerts read.
            if (summary.low_stock_materials > 0 || summary.out_of_stock_materials > 0) {
                alerts = inventory.list_material_rows({.stock_alerts_only = true});
            }
            movements = inventory.list_movements({.limit = RECENT_MOVEMENTS});
        })) {
        return;
    }
    active_card_->set_value(QString::number(summary.active_materials));
    low_card_->set_value(QString::number(summary.low_stock_materials));
    out_card_->set_value(QString::number(summary.out_of_stock_materials));
    // With both counts at 0 the vector is still empty, so the model receives no rows instead of
    // keeping alerts from an earlier refresh.
    alerts_model_->set_rows(std::move(alerts));
    movements_model_->set_movements(std::move(movements));
}

}  // namespace almacenario
