/*
 * Shows the recorded trade documents in a filterable table under four economic totals, and lets
 * the user record, inspect and reverse them. Opening the window builds the widgets and then reads
 * totals and list; later filter changes only read the list again, typed text through a short
 * delay. The loaded documents and the table rows are replaced together, and a selected row leads
 * back to its document through the id stored with the row. A successful recording or reversal
 * reads both totals and list again. A second window shows one document's heading and lines.
 */
#include "presentation/commercial/trade_history_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/commercial/commercial_api.h"
#include "presentation/commercial/commercial_table_model.h"
#include "presentation/commercial/commercial_view_helpers.h"
#include "presentation/commercial/customer_type_manager_dialog.h"
#include "presentation/commercial/supplier_manager_dialog.h"
#include "presentation/commercial/trade_entry_dialog.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/rights.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");

QLabel* figure_card(QWidget* parent) {
    auto* card = new QLabel(parent);
    card->setObjectName(QStringLiteral("Card"));
    card->setAlignment(Qt::AlignCenter);
    card->setMinimumHeight(56);
    return card;
}

// The caption stays a text of its own so that it is translated; the amount is not.
void set_card(QLabel* card, const QString& caption, const Money& amount) {
    // Both placeholders are filled in one call, so a percent sign followed by a digit inside the
    // caption would not be taken for the amount's place.
    card->setText(QStringLiteral("%1\n%2").arg(caption, money_text(amount)));
}

// The supplier wins when it has a name. An empty name counts as missing: a document with supplier
// "" and customer "C1" shows "C1".
QString counterpart(const TradeDocument& document) {
    if (document.supplier_name && !document.supplier_name->isEmpty()) {
        return *document.supplier_name;
    }
    return text_or_dash(document.customer_name);
}

}  // namespace

TradeHistoryDialog::TradeHistoryDialog(const AuthorizedServices& services, std::optional<Id> material_id,
                                       QWidget* parent)
    : QDialog(parent), services_(services), material_id_(material_id) {
    setWindowTitle(QStringLiteral("Histórico de compras, ventas y resultados"));
    setModal(true);
    // Has to come before the two refreshes, which write to the cards, the model and the search
    // timer created here.
    build();
    setMinimumSize(1120, 600);  // room for every column heading in the longer languages
    resize(1320, 780);
    refresh_summary();
    refresh_list();
}

void TradeHistoryDialog::build() {
    auto* layout = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Buscar referencia, proveedor o cliente…"));
    search_->setClearButtonEnabled(true);
    type_ = new QComboBox(this);
    // Added without a code, so its currentData() is invalid; refresh_list takes that as "no type
    // filter".
    type_->addItem(QStringLiteral("Todas"));
    for (const TypeLabel& entry : type_labels()) {
        type_->addItem(entry.label, entry.code);
    }
    filters->addWidget(search_, 1);
    filters->addWidget(type_);
    layout->addLayout(filters);

    auto* cards = new QHBoxLayout;
    purchases_ = figure_card(this);
    sales_ = figure_card(this);
    result_ = figure_card(this);
    losses_ = figure_card(this);
    for (QLabel* card : {purchases_, sales_, result_, losses_}) {
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);
    // The zero amounts stay on the cards if there is no commercial service or the summary cannot
    // be read.
    set_card(purchases_, QStringLiteral("COMPRAS NETAS"), Money{});
    set_card(sales_, QStringLiteral("VENTAS NETAS"), Money{});
    set_card(result_, QStringLiteral("RESULTADO"), Money{});
    set_card(losses_, QStringLiteral("PÉRDIDAS ALMACENARIO"), Money{});

    // The index lists count the headings from 0: 2 is "Tipo", and 0, 5, 6 and 7 are the number and
    // the three amounts. When a column is added or moved, these lists and the cells built in
    // refresh_list have to change with it.
    model_ = new CommercialTableModel(
        {QStringLiteral("#"), QStringLiteral("Fecha"), QStringLiteral("Tipo"),
         QStringLiteral("Proveedor / cliente"), QStringLiteral("Referencia"), QStringLiteral("Neto"),
         QStringLiteral("Con IVA"), QStringLiteral("Resultado")},
        {2}, {0, 5, 6, 7}, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    new_button_ = make_button(QStringLiteral("Nueva operación"), true, this);
    detail_button_ = make_button(QStringLiteral("Ver detalle"), false, this);
    reverse_button_ = make_button(QStringLiteral("Anular / rectificar"), false, this);
    suppliers_button_ = make_button(QStringLiteral("Proveedores"), false, this);
    customer_types_button_ = make_button(QStringLiteral("Tipos de cliente"), false, this);
    close_button_ = make_button(QStringLiteral("Cerrar"), false, this);
    for (QPushButton* button :
         {new_button_, detail_button_, reverse_button_, suppliers_button_, customer_types_button_}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);

    // The strings name the operations the buttons lead to; reverse_selected, for one, ends in
    // reverse_trade_document.
    offer_if_allowed(new_button_, services_, SERVICE_COMMERCIAL, "record_trade_document");
    offer_if_allowed(reverse_button_, services_, SERVICE_COMMERCIAL, "reverse_trade_document");

    search_timer_ = new QTimer(this);
    // Starting a running timer restarts it, so a burst of typing causes one query. With changes at
    // 0, 100 and 200 ms and a delay of 150 ms, the list is read once, at about 350 ms.
    search_timer_->setSingleShot(true);
    search_timer_->setInterval(SEARCH_DELAY_MS);
    connect(search_timer_, &QTimer::timeout, this, [this] { refresh_list(); });
    // qOverload<> picks the start() without arguments, which keeps the interval set above; the new
    // text itself is dropped and read from the field later.
    connect(search_, &QLineEdit::textChanged, search_timer_, qOverload<>(&QTimer::start));
    // Connected only after the types were added: the first addItem already changes the current
    // index, and refresh_list would then run before the timer and the model exist.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { refresh_list(); });
    connect(new_button_, &QPushButton::clicked, this, [this] { new_document(); });
    connect(detail_button_, &QPushButton::clicked, this, [this] { show_detail(); });
    connect(table_, &QTableView::doubleClicked, this, [this] { show_detail(); });
    connect(reverse_button_, &QPushButton::clicked, this, [this] { reverse_selected(); });
    // The list shows supplier names, which may differ once the manager closes. Customer types have
    // no column, so their manager below needs no refresh.
    connect(suppliers_button_, &QPushButton::clicked, this, [this] {
        open_supplier_manager(this, services_);
        refresh_list();
    });
    connect(customer_types_button_, &QPushButton::clicked, this,
            [this] { open_customer_type_manager(this, services_); });
    connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
}

void TradeHistoryDialog::refresh_list() {
    // A refresh from another source, such as a type change, already uses the current search text;
    // a timer still pending would repeat the same query.
    search_timer_->stop();
    if (!services_.commercial) {
        return;
    }
    TradeDocumentQuery query{.material_id = material_id_, .search = search_->text().trimmed()};
    // Without a valid code the query keeps its default document type.
    if (const QVariant code = type_->currentData(); code.isValid()) {
        query.document_type = code.toString();
    }
    report_errors(this, [&] {
        std::vector<TradeDocument> documents = services_.commercial->list_trade_documents(query);
        std::vector<CommercialTableModel::Row> rows;
        rows.reserve(documents.size());
        for (const TradeDocument& document : documents) {
            // The id goes in beside the cells because selected_id gets it back from the model; the
            // cells follow the order of the headings in build.
            rows.push_back({document.id,
                            {QString::number(document.id), document.occurred_at,
                             type_label(document_type_code(document.document_type)), counterpart(document),
                             document.reference, money_text(document.total_net),
                             money_text(document.total_gross), money_text(document.result_net)}});
        }
        // Replaced only after every row is built. If the service throws, the previous documents
        // and the previous rows stay, and still belong together.
        documents_ = std::move(documents);
        model_->set_rows(std::move(rows));
    });
}

void TradeHistoryDialog::refresh_summary() {
    if (!services_.commercial) {
        return;
    }
    report_errors(this, [&] {
        const EconomicSummary summary = services_.commercial->economic_summary();
        // set_card replaces the whole text of a card, so the captions from build have to be given
        // again, spelled the same.
        set_card(purchases_, QStringLiteral("COMPRAS NETAS"), summary.purchases_net);
        set_card(sales_, QStringLiteral("VENTAS NETAS"), summary.sales_net);
        set_card(result_, QStringLiteral("RESULTADO"), summary.result_net);
        set_card(losses_, QStringLiteral("PÉRDIDAS ALMACENARIO"), summary.losses_net);
    });
}

// Uses the table's current row. Without one there is no id, and the callers return without doing
// anything.
std::optional<Id> TradeHistoryDialog::selected_id() const {
    const QModelIndex current = table_->currentIndex();
    return current.isValid() ? model_->id_at(current.row()) : std::nullopt;
}

void TradeHistoryDialog::new_document() {
    // Hands on the article this history is limited to, if there is one, as the initial article of
    // the new document.
    TradeEntryDialog entry(services_, material_id_, this);
    if (entry.exec() == QDialog::Accepted) {
        refresh_summary();
        refresh_list();
    }
}

void TradeHistoryDialog::show_detail() {
    const std::optional<Id> id = selected_id();
    if (!id || !services_.commercial) {
        return;
    }
    // The heading data comes from the documents already loaded; only the lines are read from the
    // service.
    const auto document = std::find_if(documents_.begin(), documents_.end(),
                                       [&](const TradeDocument& d) { return d.id == *id; });
    if (document == documents_.end()) {
        return;
    }
    std::vector<TradeLine> lines;
    // Filled from inside the lambda, so the vector lives outside it. When reading fails, no detail
    // window opens.
    if (!report_errors(this, [&] { lines = services_.commercial->get_trade_lines(*id); })) {
        return;
    }
    // The constructor turns everything it shows into texts. The list may therefore be reloaded
    // while the window is open without affecting it.
    TradeDetailDialog detail(*document, lines, this);
    detail.exec();
}

void TradeHistoryDialog::reverse_selected() {
    // Copied before the question is asked, so the document reversed is the one whose number the
    // user confirmed, even if the list is reloaded meanwhile.
    const std::optional<Id> id = selected_id();
    if (!id || !services_.commercial) {
        return;
    }
    // "No" is the default button, so pressing Enter by reflex reverses nothing.
    const auto answer = QMessageBox::question(
        this, APP_TITLE,
        QStringLiteral("¿Anular/rectificar la operación #%1?\n\nNo se modificará el histórico. Se creará una "
                       "operación inversa enlazada.")
            .arg(*id),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    // Totals and list are read again only after the reversal succeeded; on failure both stay as
    // they were.
    if (report_errors(this, [&] { services_.commercial->reverse_trade_document(*id); })) {
        refresh_summary();
        refresh_list();
    }
}

TradeDetailDialog::TradeDetailDialog(const TradeDocument& document, const std::vector<TradeLine>& lines,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Detalle operación #%1").arg(document.id));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // User data is escaped: a reference such as "<b>" is shown as typed, never as markup.
    heading_ = new QLabel(
        QStringLiteral("<b>%1 · %2</b><br>Referencia: %3 · Neto: %4 · IVA: %5 · Total: %6 · Resultado: %7")
            .arg(document.occurred_at.toHtmlEscaped(), document_type_code(document.document_type),
                 text_or_dash(document.reference).toHtmlEscaped(), money_text(document.total_net),
                 money_text(document.total_vat), money_text(document.total_gross),
                 money_text(document.result_net)),
        this);
    // The heading's own tags need rich text. Setting it explicitly avoids Qt's guess from the
    // content.
    heading_->setTextFormat(Qt::RichText);
    heading_->setWordWrap(true);
    layout->addWidget(heading_);

    // There is no type column here, hence the empty first list; columns 2 to 7 are the quantity,
    // the amounts and the percentages.
    auto* model = new CommercialTableModel(
        {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Cantidad"),
         QStringLiteral("Neto/u."), QStringLiteral("IVA"), QStringLiteral("Dto."), QStringLiteral("Coste"),
         QStringLiteral("Resultado")},
        {}, {2, 3, 4, 5, 6, 7}, this);
    std::vector<CommercialTableModel::Row> rows;
    for (const TradeLine& line : lines) {
        rows.push_back(
            {line.id,
             {line.sku, line.material_name, format_quantity(line.quantity), money_text(line.unit_net),
              percent_text(line.vat_percent), percent_text(line.discount_percent),
              money_text(line.cost_basis_net), money_text(line.result_net)}});
    }
    model->set_rows(std::move(rows));
    table_ = new QTableView(this);
    table_->setModel(model);
    apply_table_defaults(*table_);
    layout->addWidget(table_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = make_button(QStringLiteral("Cerrar"), false, this);
    // Closing counts as accepted, but show_detail ignores the result.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    setMinimumSize(900, 420);
    resize(1050, 560);
}

// Blocks until the window is closed; the dialog lives on the stack and is destroyed on return.
void open_trade_history(QWidget* parent, const AuthorizedServices& services, std::optional<Id> material_id) {
    TradeHistoryDialog dialog(services, material_id, parent);
    dialog.exec();
}

}  // namespace almacenario
