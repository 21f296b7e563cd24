/*
 * Collects the lines of one trade document, a purchase, a sale, a return of either or a loss, and
 * records them in a single service call. Changing the type, article, supplier or customer type
 * leads to prefill_price(), which suggests a price and discount that the user may overwrite.
 * add_line() copies the inputs into lines_, the table and total are rebuilt from that vector after
 * each change, and confirm() turns it into the request. Lines already added are not touched by
 * later changes to the inputs.
 */
#include "presentation/commercial/trade_entry_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/commercial/commercial_api.h"
#include "application/commercial/trade_calculations.h"
#include "application/inventory/inventory_api.h"
#include "presentation/commercial/article_picker.h"
#include "presentation/commercial/commercial_table_model.h"
#include "presentation/commercial/commercial_view_helpers.h"
#include "presentation/components/money_pair_widget.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/rights.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");
const QString PARTICULAR = QStringLiteral("particular");

// Purchases and their returns share the supplier side, as sales and their returns share the
// customer side below. The loss type "perdida" is on neither, so it enables neither supplier nor
// customer.
bool is_purchase_side(const QString& code) {
    return code == QStringLiteral("compra") || code == QStringLiteral("devolucion_compra");
}

bool is_sale_side(const QString& code) {
    return code == QStringLiteral("venta") || code == QStringLiteral("devolucion_venta");
}

// The first entry of each optional combo is added without data, so choosing it gives an invalid
// variant and hence no id. An empty combo gives the same result.
std::optional<Id> combo_id(const QComboBox* combo) {
    const QVariant value = combo->currentData();
    return value.isValid() ? std::optional<Id>(value.toLongLong()) : std::nullopt;
}

// The spin box rounds its limits to its number of decimals: a minimum of 0.001 needs three
// decimals, since with two it would become 0.
QDoubleSpinBox* decimal_box(QWidget* parent, double minimum, double maximum, int decimals) {
    auto* box = new QDoubleSpinBox(parent);
    box->setLocale(QLocale::c());  // a point, like every amount shown
    box->setGroupSeparatorShown(false);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    return box;
}

}  // namespace

TradeEntryDialog::TradeEntryDialog(const AuthorizedServices& services, std::optional<Id> initial_material_id,
                                   QWidget* parent)
    : QDialog(parent), services_(services) {
    setWindowTitle(QStringLiteral("Registrar compra / venta"));
    setModal(true);
    // The widgets must exist before load_choices() fills them.
    build();
    resize(1180, 780);
    load_choices(initial_material_id);
}

void TradeEntryDialog::build() {
    auto* layout = new QVBoxLayout(this);

    auto* operation = new QGroupBox(QStringLiteral("Operación"), this);
    auto* operation_form = new QFormLayout(operation);
    type_ = new QComboBox(operation);
    for (const TypeLabel& entry : type_labels()) {
        // The label is shown and the code travels as item data; later decisions read the code
        // through selected_type_code(), never the label.
        type_->addItem(entry.label, entry.code);
    }
    date_ = new QDateTimeEdit(QDateTime::currentDateTime(), operation);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    supplier_ = new QComboBox(operation);
    customer_ = new QLineEdit(operation);
    customer_type_ = new QComboBox(operation);
    reference_ = new QLineEdit(operation);
    notes_ = new QPlainTextEdit(operation);
    notes_->setFixedHeight(65);
    operation_form->addRow(QStringLiteral("Tipo"), type_);
    operation_form->addRow(QStringLiteral("Fecha"), date_);
    operation_form->addRow(QStringLiteral("Proveedor (opcional)"), supplier_);
    operation_form->addRow(QStringLiteral("Cliente (opcional)"), customer_);
    operation_form->addRow(QStringLiteral("Tipo de cliente"), customer_type_);
    operation_form->addRow(QStringLiteral("Referencia / factura"), reference_);
    operation_form->addRow(QStringLiteral("Observaciones"), notes_);
    layout->addWidget(operation);

    auto* line_group = new QGroupBox(QStringLiteral("Añadir línea"), this);
    auto* line_layout = new QHBoxLayout(line_group);
    auto* line_form = new QFormLayout;
    article_ = new ArticlePicker(line_group);
    article_->setMinimumWidth(300);
    // Starting limits only: on_article_changed() adapts the decimals and the minimum to the chosen
    // article.
    quantity_ = decimal_box(line_group, 0.001, 999999999.0, 3);
    quantity_->setValue(1.0);
    location_ = new QComboBox(line_group);
    discount_ = decimal_box(line_group, 0.0, 100.0, 2);
    discount_->setSuffix(QStringLiteral(" %"));
    line_form->addRow(QStringLiteral("Artículo"), article_);
    line_form->addRow(QStringLiteral("Cantidad"), quantity_);
    line_form->addRow(QStringLiteral("Ubicación"), location_);
    line_form->addRow(QStringLiteral("Descuento"), discount_);
    line_layout->addLayout(line_form, 3);
    price_ = new MoneyPairWidget(QString(), line_group);
    line_layout->addWidget(price_, 2);
    add_button_ = make_button(QStringLiteral("Añadir línea"), true, line_group);
    line_layout->addWidget(add_button_, 0, Qt::AlignBottom);
    layout->addWidget(line_group);

    // Columns 1, 2, 3, 4 and 6 hold quantities, percentages and amounts, while 0 and 5 hold text.
    // The headers must keep the order of the cells built in rebuild_table(), and these indexes
    // must move with them.
    model_ =
        new CommercialTableModel({QStringLiteral("Artículo"), QStringLiteral("Cantidad"),
                                  QStringLiteral("Neto/u."), QStringLiteral("IVA"), QStringLiteral("Dto."),
                                  QStringLiteral("Ubicación"), QStringLiteral("Neto línea")},
                                 {}, {1, 2, 3, 4, 6}, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    layout->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    remove_button_ = make_button(QStringLiteral("Quitar línea"), false, this);
    total_ = new QLabel(this);
    confirm_button_ = make_button(QStringLiteral("Confirmar operación"), true, this);
    cancel_button_ = make_button(QStringLiteral("Cancelar"), false, this);
    bottom->addWidget(remove_button_);
    bottom->addStretch(1);
    bottom->addWidget(total_);
    bottom->addSpacing(16);
    bottom->addWidget(confirm_button_);
    bottom->addWidget(cancel_button_);
    layout->addLayout(bottom);
    // No line exists yet, so this gives the total label its initial zero amount.
    rebuild_table();

    // The right has the name of the service call that confirm() makes.
    offer_if_allowed(confirm_button_, services_, SERVICE_COMMERCIAL, "record_trade_document");

    // Connected after the widgets are built, so filling the type combo above does not run a
    // handler on a half-built dialog.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { on_type_changed(); });
    connect(article_, &ArticlePicker::current_changed, this, [this] { on_article_changed(); });
    connect(supplier_, &QComboBox::currentIndexChanged, this, [this] { prefill_price(); });
    connect(customer_type_, &QComboBox::currentIndexChanged, this, [this] { prefill_price(); });
    connect(add_button_, &QPushButton::clicked, this, [this] { add_line(); });
    connect(remove_button_, &QPushButton::clicked, this, [this] { remove_line(); });
    connect(confirm_button_, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
}

void TradeEntryDialog::load_choices(std::optional<Id> initial_material_id) {
    // Adding the first entry to an empty combo changes its current index, which would start a
    // price lookup before the choices are complete. The blockers last until the function returns.
    const QSignalBlocker supplier_block(supplier_);
    const QSignalBlocker type_block(customer_type_);
    supplier_->addItem(QStringLiteral("— Sin proveedor —"));
    customer_type_->addItem(QStringLiteral("— Sin tipo —"));
    location_->addItem(QStringLiteral("— Ubicación predeterminada —"));
    // All lists are read before the first one reaches a widget. If a read throws, the error is
    // reported and the supplier, customer type and location combos keep just their placeholder
    // entry.
    report_errors(this, [&] {
        std::vector<Material> materials;
        if (services_.inventory) {
            materials = services_.inventory->list_materials();
        }
        std::vector<Supplier> suppliers;
        if (services_.commercial) {
            suppliers = services_.commercial->list_suppliers();
            // Kept as a member because prefill_price() needs the tariff and discount of the chosen
            // type, while the combo stores only its id.
            customer_types_ = services_.commercial->list_customer_types(false);
        }
        std::vector<Location> locations;
        if (services_.catalog) {
            locations = services_.catalog->list_locations(false);
        }
        article_->set_articles(materials);
        for (const Supplier& supplier : suppliers) {
            supplier_->addItem(supplier.name, QVariant::fromValue<qlonglong>(supplier.id));
        }
        for (const CustomerType& type : customer_types_) {
            customer_type_->addItem(type.name + QStringLiteral(" · ") +
                                        type.discount_percent.quantize(PERCENT_EXPONENT).to_string() +
                                        QStringLiteral("%"),
                                    QVariant::fromValue<qlonglong>(type.id));
        }
        for (const Location& location : locations) {
            // A location without a path is listed by its plain name.
            location_->addItem(location.path.isEmpty() ? location.name : location.path,
                               QVariant::fromValue<qlonglong>(location.id));
        }
    });
    {
        // Blocked because on_article_changed() is called directly below; otherwise its work would
        // be done twice.
        const QSignalBlocker article_block(article_);
        article_->set_current(initial_material_id);
    }
    // Both handlers are run by hand: the article signal was blocked, and the first type was
    // selected before anything was connected. They bring the quantity limits, the enabled fields
    // and the suggested price in line with the initial choices.
    on_article_changed();
    on_type_changed();
}

QString TradeEntryDialog::selected_type_code() const {
    return type_->currentData().toString();
}

// Enables the fields that belong to the type. A disabled field keeps its content, so confirm()
// tests isEnabled() before using it.
void TradeEntryDialog::on_type_changed() {
    const QString code = selected_type_code();
    supplier_->setEnabled(is_purchase_side(code));
    customer_->setEnabled(is_sale_side(code));
    customer_type_->setEnabled(is_sale_side(code));
    const bool priced = code != QStringLiteral("perdida");
    // Must come before prefill_price(), which does nothing while the price widget is disabled.
    price_->setEnabled(priced);
    // A loss carries no price: the price is reset, the discount goes to 0 and no suggestion is
    // looked up.
    if (!priced) {
        price_->reset();
        discount_->setValue(0.0);
        return;
    }
    prefill_price();
}

void TradeEntryDialog::on_article_changed() {
    const ArticleChoice* article = article_->current();
    if (article == nullptr) {
        return;
    }
    // Whole units start at 1: a minimum of 0.001 shown without decimals would read 0.
    quantity_->setDecimals(article->allow_decimals ? 3 : 0);
    // The value follows the new limits. When an article in whole units replaces one with decimals,
    // a quantity of 0.25 is first rounded to 0 and then raised to 1.
    quantity_->setMinimum(article->allow_decimals ? 0.001 : 1.0);
    if (article->location_id) {
        // findData() gives -1 for a location that is not among the choices, and the current
        // selection then stays.
        const int index = location_->findData(QVariant::fromValue<qlonglong>(*article->location_id));
        if (index >= 0) {
            location_->setCurrentIndex(index);
        }
    }
    prefill_price();
}

// Suggests a price and discount for the current article, type and partner. Sales take the tariff
// of the customer type and purchases the latest price of a linked supplier. It does nothing
// without an article, without the commercial service or while the price is disabled.
void TradeEntryDialog::prefill_price() {
    const ArticleChoice* article = article_->current();
    const QString code = selected_type_code();
    if (article == nullptr || !services_.commercial || !price_->isEnabled()) {
        return;
    }
    try {
        if (is_sale_side(code)) {
            const CustomerType* type = nullptr;
            if (const std::optional<Id> type_id = combo_id(customer_type_)) {
                for (const CustomerType& candidate : customer_types_) {
                    if (candidate.id == *type_id) {
                        type = &candidate;
                    }
                }
            }
            // Without a customer type the sale uses the "particular" tariff and no discount.
            const QString tariff = type != nullptr ? type->tariff_code : PARTICULAR;
            bool found = false;
            for (const TariffPrice& price : services_.commercial->list_tariff_prices(article->id)) {
                if (price.tariff_code == tariff) {
                    price_->set_values(price.net, price.gross, price.vat_percent, price.input_mode);
                    found = true;
                }
            }
            // Clears the price left by the previous article or tariff, which would otherwise look
            // like a suggestion for this one.
            if (!found) {
                price_->reset();
            }
            // The discount passes through whole basis points on its way to the spin box: 12.5 %
            // becomes 1250, and 1250 / 100.0 gives 12.5.
            discount_->setValue(
                type != nullptr ? static_cast<double>(percent_to_basis_points(type->discount_percent)) / 100.0
                                : 0.0);
        } else if (is_purchase_side(code)) {
            // Must outlive chosen, which points into this vector.
            const std::vector<MaterialSupplier> links =
                services_.commercial->list_material_suppliers(article->id, false);
            const MaterialSupplier* chosen = nullptr;
            const std::optional<Id> supplier_id = combo_id(supplier_);
            // The selected supplier's link comes first, and the second loop falls back to a
            // preferred one only if none was found. With A preferred and B also linked, selecting
            // B takes B's price, while selecting no supplier, or one that is not linked, takes
            // A's.
            for (const MaterialSupplier& link : links) {
                if (supplier_id && link.supplier_id == *supplier_id) {
                    chosen = &link;
                }
            }
            for (const MaterialSupplier& link : links) {
                if (chosen == nullptr && link.preferred) {
                    chosen = &link;
                }
            }
            if (chosen != nullptr && chosen->latest_price) {
                const SupplierPrice& price = *chosen->latest_price;
                price_->set_values(price.net, price.gross, price.vat_percent, price.input_mode);
            }
            discount_->setValue(0.0);
        }
    } catch (...) {
        // A price that cannot be read is only a missing suggestion: the user types it.
    }
}

// Converts to integer cents and basis points before calculating, so 12.50 enters as 1250 cents and
// 21 % as 2100 basis points. It serves add_line() as a check and rebuild_table() as the source of
// the amount shown.
Money TradeEntryDialog::line_net(const PendingLine& line) {
    const LineTotals totals =
        line_totals(money_to_cents(line.unit_net), line.quantity, percent_to_basis_points(line.vat_percent),
                    percent_to_basis_points(line.discount_percent));
    return cents_to_money(totals.net_cents);
}

void TradeEntryDialog::add_line() {
    const ArticleChoice* article = article_->current();
    if (article == nullptr) {
        return;
    }
    // Whatever throws while the price, discount or total is worked out is reported, and lines_
    // stays unchanged because the append comes after those steps.
    report_errors(this, [&] {
        const PriceCalculation price = price_->calculation();
        // A snapshot: the label and location text are copied so the row stays readable after the
        // inputs change. The discount is parsed from cleanText(), which leaves out the " %"
        // suffix, so the decimal digits are used as shown and not the spin box's binary double.
        PendingLine line{
            .material_id = article->id,
            .article_label = article->label,
            .quantity = quantity_->value(),
            .unit_net = price.net,
            .vat_percent = price.vat_percent,
            .discount_percent = _percent(discount_->cleanText(), QStringLiteral("El descuento")),
            .location_id = combo_id(location_),
            .location_text =
                combo_id(location_) ? location_->currentText() : QStringLiteral("Predeterminada"),
        };
        line_net(line);  // refuses a line whose total does not fit before it is listed
        lines_.push_back(std::move(line));
        rebuild_table();
    });
}

void TradeEntryDialog::remove_line() {
    const QModelIndex current = table_->currentIndex();
    // Covers a table with no current row, and keeps the erase below within the vector.
    if (!current.isValid() || current.row() >= static_cast<int>(lines_.size())) {
        return;
    }
    // Table row n is lines_[n], because rebuild_table() adds the rows in vector order.
    lines_.erase(lines_.begin() + current.row());
    rebuild_table();
}

// Derives every row and the total afresh from lines_, so they cannot drift apart. It has to be
// called after each change to that vector.
void TradeEntryDialog::rebuild_table() {
    std::vector<CommercialTableModel::Row> rows;
    std::int64_t total_cents = 0;
    for (const PendingLine& line : lines_) {
        const Money net = line_net(line);
        // Adds the net of each line in whole cents, so the total is exactly the sum of the amounts
        // listed: 10.05 and 3.20 are added as 1005 + 320 = 1325 and shown as 13.25.
        total_cents = add_cents(total_cents, money_to_cents(net));
        rows.push_back({std::nullopt,
                        {line.article_label, format_quantity(line.quantity), money_text(line.unit_net),
                         percent_text(line.vat_percent), percent_text(line.discount_percent),
                         line.location_text, money_text(net)}});
    }
    model_->set_rows(std::move(rows));
    total_->setText(QStringLiteral("Total neto: %1").arg(money_text(cents_to_money(total_cents))));
}

void TradeEntryDialog::confirm() {
    if (lines_.empty()) {
        QMessageBox::warning(this, APP_TITLE, QStringLiteral("Añade al menos una línea."));
        return;
    }
    if (!services_.commercial) {
        return;
    }
    // Fields that are disabled for the current type are left out even when they still hold
    // something. A supplier chosen under "compra" is not sent if the type is then changed to
    // "venta".
    TradeDocumentRequest request{
        .document_type = selected_type_code(),
        .supplier_id = supplier_->isEnabled() ? combo_id(supplier_) : std::nullopt,
        .customer_name = customer_->isEnabled() ? customer_->text() : QString(),
        .customer_type_id = customer_type_->isEnabled() ? combo_id(customer_type_) : std::nullopt,
        .reference = reference_->text(),
        .notes = notes_->toPlainText(),
        .occurred_at = date_->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
    };
    // Only ids and values are sent; the article label, the location text and the calculated nets
    // serve the table alone.
    for (const PendingLine& line : lines_) {
        request.lines.push_back({.material_id = line.material_id,
                                 .quantity = line.quantity,
                                 .unit_net = line.unit_net,
                                 .vat_percent = line.vat_percent,
                                 .discount_percent = line.discount_percent,
                                 .location_id = line.location_id});
    }
    // The dialog closes only once the document is recorded. After an error it stays open with its
    // lines, so the user can correct something and confirm again.
    if (report_errors(this, [&] { services_.commercial->record_trade_document(request); })) {
        accept();
    }
}

// True means that a document was recorded, since confirm() accepts the dialog only after the
// service call succeeds. Cancelling or closing the window gives false.
bool open_trade_entry(QWidget* parent, const AuthorizedServices& services, std::optional<Id> material_id) {
    TradeEntryDialog dialog(services, material_id, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace almacenario
