/*
 * Lets the user start, resume, fill in, finish or cancel physical stock counts in one window. The
 * session box decides which count is shown: load_session reads its lines into the model, its
 * figures into progress_ and its status into the enabled state of the controls. Scanning and
 * saving then change a single line and adjust the counters, while filling, finishing and
 * cancelling read the session again. Service calls go through report_errors, and their results
 * reach the members and widgets only after it succeeds.
 */
#include "presentation/operations/physical_count_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/operations/inventory_operations_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/models/record_ids.h"
#include "presentation/operations/scan_field.h"
#include "presentation/operations/scanner_dialog.h"
#include "presentation/rights.h"
#include "presentation/theme/theme.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

namespace almacenario {
namespace {

constexpr int SESSION_LIST_LIMIT = 200;
constexpr double COUNT_MAX = 999999999.0;

QString status_label(CountStatus status) {
    // The translation is looked up with the stored word, so the change to capitals has to come
    // after it.
    return translate_text(stored_word(status)).toUpper();
}

QString session_entry(const StockCountSession& session) {
    // The number goes in first and the three texts together in one call. Qt replaces those in a
    // single pass, so a location path that contains something like "%4" is shown as it is and not
    // filled in again.
    return QStringLiteral("#%1 · %2 · %3 · %4")
        .arg(session.id)
        .arg(status_label(session.status), translate_text(session.scope_path), session.started_at);
}

// No is the default button, so a stray Return does not confirm. Closing the box also counts as no,
// since only Yes gives true.
bool ask(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void inform(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Almacenario"), text);
}

}  // namespace

PhysicalCountDialog::PhysicalCountDialog(const AuthorizedServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
    // Later methods dereference services_.operations without testing it again, so the dialog must
    // not come into being without that service.
    if (!services_.operations) {
        throw std::invalid_argument(OPERATIONS_UNAVAILABLE.toStdString());
    }
    setWindowTitle(QStringLiteral("Recuento físico"));
    resize(1180, 760);
    setMinimumSize(900, 620);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Recuento físico de almacenario"), this);
    title->setObjectName(OBJECT_SECTION_TITLE);
    top->addWidget(title, 1);
    close_button_ = new QPushButton(QStringLiteral("Cerrar"), this);
    top->addWidget(close_button_);
    layout->addLayout(top);

    auto* hint =
        new QLabel(QStringLiteral("El recuento se guarda mientras trabajas. Puedes cerrar esta ventana "
                                  "y continuar más tarde. Al finalizar se generan ajustes de stock "
                                  "auditables."),
                   this);
    hint->setObjectName(OBJECT_PAGE_SUBTITLE);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* start_row = new QHBoxLayout();
    scope_ = new QComboBox(this);
    scope_->setMinimumWidth(330);
    // The width no longer follows the longest entry, so a long location path cannot stretch the
    // row; the minimum width set above keeps it readable.
    scope_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    scope_->setProperty(TRANSLATED_ENTRIES_PROPERTY, 1);
    start_row->addWidget(scope_, 1);
    notes_ = new QLineEdit(this);
    notes_->setPlaceholderText(QStringLiteral("Observaciones del recuento (opcional)"));
    start_row->addWidget(notes_, 2);
    start_button_ = new QPushButton(QStringLiteral("+ Iniciar recuento"), this);
    start_button_->setObjectName(OBJECT_PRIMARY_BUTTON);
    start_row->addWidget(start_button_);
    layout->addLayout(start_row);

    auto* session_row = new QHBoxLayout();
    session_row->addWidget(new QLabel(QStringLiteral("Recuento"), this));
    sessions_ = new QComboBox(this);
    sessions_->setMinimumWidth(480);
    sessions_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The entries are written in the language in force when they are listed.
    sessions_->setProperty(TRANSLATED_ENTRIES_PROPERTY, 0);
    session_row->addWidget(sessions_);
    progress_label_ = new QLabel(MISSING_TEXT, this);
    session_row->addWidget(progress_label_, 1);
    layout->addLayout(session_row);

    auto* search_row = new QHBoxLayout();
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(QStringLiteral("Filtrar por artículo, SKU o ubicación…"));
    filter_->setClearButtonEnabled(true);
    search_row->addWidget(filter_, 2);
    scan_ = new ScanField(this);
    scan_->setPlaceholderText(QStringLiteral("Escanear artículo y pulsar Intro…"));
    search_row->addWidget(scan_, 1);
    layout->addLayout(search_row);

    model_ = new CountLineModel(this);
    proxy_ = new CountLineFilter(this);
    proxy_->setSourceModel(model_);
    table_ = new QTableView(this);
    table_->setModel(proxy_);
    apply_table_defaults(*table_);
    // Modes of single columns can be set only once the header has sections, that is, after the
    // table has its model.
    table_->horizontalHeader()->setSectionResizeMode(CountLineModel::Location, QHeaderView::Interactive);
    table_->horizontalHeader()->setSectionResizeMode(CountLineModel::Expected, QHeaderView::Interactive);
    layout->addWidget(table_, 1);

    auto* edit_row = new QHBoxLayout();
    edit_row->addWidget(new QLabel(QStringLiteral("Cantidad contada"), this));
    count_box_ = new QDoubleSpinBox(this);
    // The lower end of 0 keeps negative counts from being typed.
    count_box_->setRange(0.0, COUNT_MAX);
    count_box_->setDecimals(3);
    count_box_->setMinimumWidth(170);
    count_box_->installEventFilter(this);
    edit_row->addWidget(count_box_);
    save_button_ = new QPushButton(QStringLiteral("Guardar cantidad"), this);
    edit_row->addWidget(save_button_);
    edit_row->addStretch(1);
    fill_button_ = new QPushButton(QStringLiteral("Igualar pendientes al teórico"), this);
    edit_row->addWidget(fill_button_);
    layout->addLayout(edit_row);

    auto* finish_row = new QHBoxLayout();
    cancel_button_ = new QPushButton(QStringLiteral("Cancelar recuento"), this);
    finish_row->addWidget(cancel_button_);
    finish_row->addStretch(1);
    finalize_button_ = new QPushButton(QStringLiteral("Finalizar y ajustar stock"), this);
    finalize_button_->setObjectName(OBJECT_PRIMARY_BUTTON);
    finish_row->addWidget(finalize_button_);
    layout->addLayout(finish_row);

    // Return belongs to the scan field and the count box: no button is the dialog's default.
    for (QPushButton* button :
         {close_button_, start_button_, save_button_, fill_button_, cancel_button_, finalize_button_}) {
        button->setAutoDefault(false);
    }

    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(start_button_, &QPushButton::clicked, this, &PhysicalCountDialog::start_count);
    connect(sessions_, &QComboBox::currentIndexChanged, this, &PhysicalCountDialog::load_session);
    connect(filter_, &QLineEdit::textChanged, proxy_, &CountLineFilter::set_text);
    connect(scan_, &ScanField::scanned, this, &PhysicalCountDialog::scan);
    // The table gets its selection model from setModel, so this connection must come after it.
    // Giving the table another model later would leave it tied to the old selection.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PhysicalCountDialog::load_selected_quantity);
    connect(save_button_, &QPushButton::clicked, this, &PhysicalCountDialog::save_quantity);
    connect(fill_button_, &QPushButton::clicked, this, &PhysicalCountDialog::fill_pending);
    connect(cancel_button_, &QPushButton::clicked, this, &PhysicalCountDialog::cancel);
    connect(finalize_button_, &QPushButton::clicked, this, &PhysicalCountDialog::finalize);

    // Set once here, because starting a count does not depend on the session shown. The buttons
    // that do depend on it are handled in update_controls.
    offer_if_allowed(start_button_, services_, SERVICE_OPERATIONS, "start_count");
    load_scopes();
    // Goes on into load_session, which touches the model, the progress label and the buttons, so
    // it has to wait until all of them exist.
    refresh_sessions();
}

bool PhysicalCountDialog::eventFilter(QObject* watched, QEvent* event) {
    // Return in the count box saves it, so a count runs scan, number, Return.
    if (watched == count_box_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers the main Return key and the one on the number pad. While saving is disabled the
        // key is passed on as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && save_button_->isEnabled()) {
            // The key press is consumed here, so the box does not handle Return itself. The typed
            // text must therefore become its value before save_quantity reads it.
            count_box_->interpretText();
            save_quantity();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PhysicalCountDialog::load_scopes() {
    // Remembered by id and not by index, because locations may be added, removed or reordered
    // between two readings.
    const std::optional<Id> previous = id_of(scope_->currentData());
    std::vector<Location> locations;
    const bool loaded = report_errors(this, [&] { locations = services_.catalog->list_locations(false); });
    const QSignalBlocker blocker(scope_);
    scope_->clear();
    // This entry carries no id, so id_of gives none for it, and start_count receives that as a
    // count without a chosen location. It is added even when the locations could not be read, so
    // the box is never empty.
    scope_->addItem(QStringLiteral("Todas las ubicaciones"));
    if (loaded) {
        for (const Location& entry : locations) {
            scope_->addItem(entry.path.isEmpty() ? entry.name : entry.path, id_data(entry.id));
        }
    }
    const int index = previous ? scope_->findData(id_data(*previous)) : -1;
    // Without an earlier choice, or when that location is no longer listed, the first entry for
    // all locations is taken.
    scope_->setCurrentIndex(index >= 0 ? index : 0);
}

std::optional<Id> PhysicalCountDialog::selected_session_id() const {
    return id_of(sessions_->currentData());
}

// Lists the sessions again and picks one to show, in this order: the requested id, the one
// selected before, the first entry, none.
void PhysicalCountDialog::refresh_sessions(std::optional<Id> select_id) {
    const std::optional<Id> previous = selected_session_id();
    // Read into a local list first, so a failed call leaves the box and the shown count as they
    // are.
    std::vector<StockCountSession> listed;
    if (!report_errors(this,
                       [&] { listed = services_.operations->list_count_sessions(SESSION_LIST_LIMIT); })) {
        return;
    }
    sessions_list_ = std::move(listed);
    {
        // Clearing the box and adding the first entry both change its current index. Unblocked,
        // each change would run load_session in the middle of the rebuild.
        const QSignalBlocker blocker(sessions_);
        sessions_->clear();
        for (const StockCountSession& session : sessions_list_) {
            sessions_->addItem(session_entry(session), id_data(session.id));
        }
        int index = select_id ? sessions_->findData(id_data(*select_id)) : -1;
        if (index < 0 && previous) {
            index = sessions_->findData(id_data(*previous));
        }
        // With an empty list the index becomes -1, which makes load_session show the empty state.
        sessions_->setCurrentIndex(index >= 0 ? index : (sessions_->count() > 0 ? 0 : -1));
    }
    // Called directly because the signal was blocked. It is needed even if the same session stays
    // selected, since its status or figures may have changed.
    load_session();
}

// The state without a session: no lines, zero counters, and the controls that work on a count
// switched off.
void PhysicalCountDialog::show_empty() {
    session_.reset();
    progress_ = {};
    model_->set_lines({});
    progress_label_->setText(QStringLiteral("Sin recuentos"));
    update_controls(false);
}

void PhysicalCountDialog::load_session() {
    const std::optional<Id> session_id = selected_session_id();
    if (!session_id) {
        show_empty();
        return;
    }
    std::vector<StockCountLine> lines;
    StockCountSession session;
    // Lines and session are read in one guarded step, so the table, the counters and the controls
    // change together or not at all.
    if (!report_errors(this, [&] {
            lines = services_.operations->list_count_lines(*session_id);
            session = services_.operations->get_count_session(*session_id);
        })) {
        return;
    }
    session_ = session;
    // The counters start from the figures the service gives for the session. After that, scan and
    // save_quantity carry them on line by line, without going through the list.
    progress_ = {.counted = session.counted_lines,
                 .total = session.total_lines,
                 .differing = session.difference_lines};
    progress_label_->setText(progress_text(progress_));
    // Only an open count can be edited; a finished or cancelled one can still be selected and
    // looked at.
    update_controls(session.status == CountStatus::Open);
    model_->set_lines(std::move(lines));
}

void PhysicalCountDialog::update_controls(bool open) {
    scan_->setEnabled(open);
    count_box_->setEnabled(open);
    offer_if_allowed(save_button_, services_, SERVICE_OPERATIONS, "set_counted_quantity", open);
    offer_if_allowed(fill_button_, services_, SERVICE_OPERATIONS, "fill_pending_with_expected", open);
    offer_if_allowed(cancel_button_, services_, SERVICE_OPERATIONS, "cancel_count", open);
    offer_if_allowed(finalize_button_, services_, SERVICE_OPERATIONS, "finalize_count", open);
}

// Gives the line of the selected row, or null. The pointer leads into the model's lines, so use it
// before they are changed.
const StockCountLine* PhysicalCountDialog::selected_line() const {
    const QModelIndex current = table_->selectionModel()->currentIndex();
    // The current cell can outlive the selection, for example after a Ctrl+click deselects its
    // row, so both are tested.
    if (!current.isValid() || !table_->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return nullptr;
    }
    // The table counts rows as filtered: row 0 on screen may be row 57 of the model, hence the
    // mapping.
    return model_->line_at(proxy_->mapToSource(current).row());
}

std::optional<Id> PhysicalCountDialog::selected_line_id() const {
    const StockCountLine* line = selected_line();
    return line ? std::optional<Id>(line->id) : std::nullopt;
}

// Selects a line and brings its quantity into the count box. A line that is unknown or hidden by
// the filter is left alone, and the selection stays as it was.
void PhysicalCountDialog::select_line(Id line_id) {
    const std::optional<int> row = model_->row_of(line_id);
    if (!row) {
        return;
    }
    const QModelIndex index = proxy_->mapFromSource(model_->index(*row, 0));
    if (!index.isValid()) {
        return;
    }
    // Has to be found out before the selection changes. Afterwards it would be true for a newly
    // selected line as well, and its quantity would be loaded twice.
    const bool already_selected = selected_line_id() == line_id;
    table_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(index);
    // A new selection loads the quantity itself.
    if (already_selected) {
        // Selecting a row that is selected already emits no selectionChanged, so the quantity is
        // loaded by hand.
        load_selected_quantity();
    }
}

void PhysicalCountDialog::load_selected_quantity() {
    const StockCountLine* line = selected_line();
    if (line == nullptr) {
        return;
    }
    // Offers the earlier count, or the expected quantity if there is none. A count of 0 is a value
    // and stays 0. Quantity and material id are copied here, so nothing after the service call
    // relies on the pointer into the model.
    const double quantity = line->counted_quantity.value_or(line->expected_quantity);
    const Id material_id = line->material_id;
    Material material;
    if (report_errors(this, [&] { material = services_.inventory->get_material(material_id); })) {
        // The decimals must be set before the value, because the box rounds to them: with 0
        // decimals left from the previous line, 2.5 would become a whole number and stay one.
        count_box_->setDecimals(material.unit_allow_decimals ? 3 : 0);
        count_box_->setSingleStep(material.unit_allow_decimals ? 0.1 : 1.0);
    }
    count_box_->setValue(quantity);
}

void PhysicalCountDialog::start_count() {
    StockCountSession started;
    if (!report_errors(this, [&] {
            started = services_.operations->start_count(id_of(scope_->currentData()), notes_->text());
        })) {
        return;
    }
    // Cleared only after success, so a failed start keeps the notes for another try.
    notes_->clear();
    // The new session is asked for by id, so it wins over the one selected before.
    refresh_sessions(started.id);
    scan_->setFocus();
}

void PhysicalCountDialog::scan(const QString& text) {
    const std::optional<Id> session_id = selected_session_id();
    // Without an open count the scan is dropped silently.
    if (!session_id || !session_ || session_->status != CountStatus::Open) {
        return;
    }
    StockCountLine line;
    if (!report_errors(
            this, [&] { line = services_.operations->ensure_count_line_from_scan(*session_id, text); })) {
        // The rejected text stays visible but selected, so the next scan overwrites it.
        scan_->setFocus();
        scan_->selectAll();
        return;
    }
    // Must come before select_line: a row hidden by the filter cannot be selected.
    filter_->clear();
    const std::optional<int> row = model_->row_of(line.id);
    // The counters need the line as it was, and put_line overwrites it in place, so this order
    // must stay. A line new to the count has no row: null is passed, and the total grows by 1.
    progress_.replace(row ? model_->line_at(*row) : nullptr, line);
    model_->put_line(line);
    progress_label_->setText(progress_text(progress_));
    select_line(line.id);
    scan_->clear();
    // The box already holds the quantity offered for the line. With all of it selected, the first
    // digit typed replaces it.
    count_box_->setFocus();
    count_box_->selectAll();
}

void PhysicalCountDialog::save_quantity() {
    const std::optional<Id> line_id = selected_line_id();
    if (!line_id) {
        inform(this, QStringLiteral("Selecciona primero un artículo del recuento."));
        return;
    }
    StockCountLine saved;
    const double quantity = count_box_->value();
    if (!report_errors(this,
                       [&] { saved = services_.operations->set_counted_quantity(*line_id, quantity); })) {
        return;
    }
    // Only the saved row and the counters change: a count of any size stays instant.
    progress_.replace(model_->line_at(*model_->row_of(saved.id)), saved);
    model_->put_line(saved);
    progress_label_->setText(progress_text(progress_));
    select_line(saved.id);
    emit changed();
    // Ready for the next article, which closes the cycle of scan, number and Return.
    scan_->setFocus();
}

void PhysicalCountDialog::fill_pending() {
    const std::optional<Id> session_id = selected_session_id();
    if (!session_id ||
        !ask(
            this, QStringLiteral("Igualar pendientes"),
            QStringLiteral("Los artículos todavía no contados se marcarán con la misma cantidad que su stock "
                           "teórico.\n\n¿Continuar?"))) {
        return;
    }
    int filled = 0;
    if (!report_errors(this,
                       [&] { filled = services_.operations->fill_pending_with_expected(*session_id); })) {
        return;
    }
    // Loading resets the model and with it the selection, so the id is noted first and selected
    // again afterwards. The row itself would not be a lasting key.
    const std::optional<Id> line_id = selected_line_id();
    load_session();
    if (line_id) {
        select_line(*line_id);
    }
    inform(this, count_text(QStringLiteral("Se han completado {} líneas pendientes."), filled));
}

void PhysicalCountDialog::finalize() {
    const std::optional<Id> session_id = selected_session_id();
    if (!session_id ||
        !ask(this, QStringLiteral("Finalizar recuento"),
             QStringLiteral(
                 "Se compararán las cantidades contadas con el stock actual y se crearán los ajustes "
                 "necesarios.\n\nEl recuento quedará cerrado y no podrá modificarse.\n\n¿Finalizar "
                 "ahora?"))) {
        return;
    }
    if (!report_errors(this, [&] { services_.operations->finalize_count(*session_id); })) {
        return;
    }
    // Listing again rewrites the entry with its new status, and the load that follows switches the
    // editing controls off.
    refresh_sessions(*session_id);
    emit changed();
    inform(this, QStringLiteral("Recuento finalizado y stock reconciliado correctamente."));
}

void PhysicalCountDialog::cancel() {
    const std::optional<Id> session_id = selected_session_id();
    if (!session_id ||
        !ask(this, QStringLiteral("Cancelar recuento"),
             QStringLiteral("El recuento quedará marcado como cancelado y no se modificará el stock.\n\n"
                            "¿Continuar?"))) {
        return;
    }
    // Reached only after a yes. If the call fails, the count stays selected and is not listed
    // again.
    if (!report_errors(this, [&] { services_.operations->cancel_count(*session_id); })) {
        return;
    }
    refresh_sessions(*session_id);
}

}  // namespace almacenario
