/*
 * Shows three reports in tabs, each with filters, a summary line, a table and two export buttons.
 * The constructor builds the tabs first and then loads them, because refresh() writes into widgets
 * that finish_tab() creates. Each refresh turns the filter controls into a query, keeps the
 * service's answer as the tab's stored report and fills summary and table from it. Exports reuse
 * that stored report and summary, so filter changes count only after another refresh. Screen rows
 * hold the Spanish source texts, while exported headers and fixed words go through translate_text.
 */
#include "presentation/reports/report_center_dialog.h"

#include "app/settings.h"
#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/commercial/money.h"
#include "application/reports/report_api.h"
#include "domain/errors.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/models/text_table_model.h"
#include "presentation/rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Centro de informes");
const QString COMMERCIAL_UNAVAILABLE = QStringLiteral("El módulo comercial no está disponible.");

// The column order here must match the order of the cells that rows() builds for the same tab,
// since the two are paired by position alone. The same holds for the two header lists below.
const QStringList STOCK_HEADERS = {QStringLiteral("Código"),    QStringLiteral("Artículo"),
                                   QStringLiteral("Categoría"), QStringLiteral("Stock"),
                                   QStringLiteral("Unidad"),    QStringLiteral("Stock mínimo"),
                                   QStringLiteral("Estado"),    QStringLiteral("Ubicación")};
const QStringList MOVEMENT_HEADERS = {QStringLiteral("Fecha"),     QStringLiteral("Código"),
                                      QStringLiteral("Artículo"),  QStringLiteral("Tipo"),
                                      QStringLiteral("Variación"), QStringLiteral("Stock resultante"),
                                      QStringLiteral("Ubicación"), QStringLiteral("Referencia")};
const QStringList COMMERCIAL_HEADERS = {QStringLiteral("Fecha"),      QStringLiteral("Tipo"),
                                        QStringLiteral("Referencia"), QStringLiteral("Proveedor"),
                                        QStringLiteral("Cliente"),    QStringLiteral("Neto"),
                                        QStringLiteral("Total"),      QStringLiteral("Resultado")};

// Ok leaves the switch and shares the final return, so a value outside the listed ones also reads
// "Correcto". Without a default label, compilers can warn when a new status is not handled.
QString status_text(StockStatus status) {
    switch (status) {
        case StockStatus::Out:
            return QStringLiteral("Agotado");
        case StockStatus::Low:
            return QStringLiteral("Bajo");
        case StockStatus::Ok:
            break;
    }
    return QStringLiteral("Correcto");
}

// Counts as the summaries show them: "12.345".
QString count_text(std::int64_t count) {
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(static_cast<qlonglong>(count));
}

// Fills a "{}" template from left to right; values never act as placeholders themselves.
QString filled(const QString& pattern, const QStringList& values) {
    // Only the pattern is searched, never the growing result, so a value containing "{}" stays
    // literal. With "{} de {}" and the values 50 and 12.345, the first hit at 0 gives "50" and
    // moves from to 2; the second at 6 gives "50 de 12.345" and moves it to 8, where nothing is
    // left.
    QString result;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = pattern.indexOf(QStringLiteral("{}"), from);
        // Surplus values are dropped. With too few values the loop ends early instead, and the
        // unfilled "{}" stays in the tail appended below.
        if (at < 0) {
            break;
        }
        result += pattern.mid(from, at - from) + value;
        from = at + 2;
    }
    return result + pattern.mid(from);
}

// Serves both the type filter and the table's type column, so the two show the same words. Perdida
// takes the return after the switch.
QString document_type_label(DocumentType type) {
    switch (type) {
        case DocumentType::Compra:
            return QStringLiteral("Compra");
        case DocumentType::Venta:
            return QStringLiteral("Venta");
        case DocumentType::DevolucionCompra:
            return QStringLiteral("Devolución de compra");
        case DocumentType::DevolucionVenta:
            return QStringLiteral("Devolución de venta");
        case DocumentType::Perdida:
            break;
    }
    return QStringLiteral("Pérdida");
}

// The amount is converted to cents before formatting, so summary figures and table cells get the
// same form and the same currency.
QString money_text(const Money& amount, const QString& currency) {
    return format_money_cents(money_to_cents(amount), currency);
}

// Meant for fixed words such as headers, states and types. Names, codes and references from the
// data are put into rows without passing through here.
QString maybe_translated(const QString& text, bool translated) {
    return translated ? translate_text(text) : text;
}

// Each pair is the visible label and the code stored as item data. refresh() reads the code
// through currentData(), so labels can be reworded without changing a query. The parent owns the
// combo box.
QComboBox* combo_with(QWidget* parent, const std::vector<std::pair<QString, QString>>& entries) {
    auto* combo = new QComboBox(parent);
    for (const auto& [label, code] : entries) {
        combo->addItem(label, code);
    }
    return combo;
}

// The display format is for the user only; refresh() formats the date again as yyyy-MM-dd for the
// query.
QDateEdit* date_editor(QWidget* parent, const QDate& date) {
    auto* editor = new QDateEdit(date, parent);
    editor->setCalendarPopup(true);
    editor->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return editor;
}

}  // namespace

ReportCenterDialog::ReportCenterDialog(const AuthorizedServices& services, AppPaths paths, QWidget* parent)
    : QDialog(parent), services_(services), paths_(std::move(paths)) {
    // Checked before anything is built, because refresh() and export_report() use this service
    // without testing it again. The throw leaves the caller without a dialog.
    if (!services_.reports) {
        throw ValidationError(QStringLiteral("El servicio de informes no está disponible."));
    }
    // Read once, and before the first refresh, which needs it to format the commercial figures. A
    // change to the setting shows only in a newly created dialog.
    currency_ = read_setting(Setting::GeneralCurrency).toString();
    setWindowTitle(TITLE);
    resize(1180, 760);
    setMinimumSize(960, 620);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Consulta, filtra y exporta información del almacenario sin modificar ningún dato."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    tabs_ = new QTabWidget(this);
    tabs_->addTab(build_stock_tab(), QStringLiteral("Almacenario actual"));
    tabs_->addTab(build_movements_tab(), QStringLiteral("Movimientos"));
    tabs_->addTab(build_commercial_tab(), QStringLiteral("Resumen comercial"));
    layout->addWidget(tabs_, 1);

    auto* close_row = new QHBoxLayout();
    close_row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    close_row->addWidget(close);
    layout->addLayout(close_row);

    // All three reports load at once, so every tab has been tried before the dialog appears. The
    // returned bool is ignored: a failed report shows its warning inside refresh() and the loop
    // goes on to the next tab.
    for (const Tab tab : {Tab::Stock, Tab::Movements, Tab::Commercial}) {
        refresh(tab);
    }
}

// Like the other two builders, this one keeps its filter controls in members for refresh() to read
// and leaves summary, table and buttons to finish_tab(). Choosing another list entry loads nothing
// by itself; the query runs on Enter in the search box or on the update button.
QWidget* ReportCenterDialog::build_stock_tab() {
    auto* filters = new QHBoxLayout();
    stock_search_ = new QLineEdit(this);
    stock_search_->setPlaceholderText(QStringLiteral("Buscar código, artículo, categoría o ubicación…"));
    connect(stock_search_, &QLineEdit::returnPressed, this, [this] { refresh(Tab::Stock); });

    // The lists are read once; a failure here keeps the dialog from opening.
    stock_category_ = combo_with(this, {{QStringLiteral("Todas las categorías"), QString()}});
    for (const Category& category : services_.catalog->list_categories(false)) {
        // The full path is preferred, as it tells apart equal names under different parents; an
        // entry without a path shows its plain name. The id is stored as qlonglong so that
        // refresh() can read it back with toLongLong().
        stock_category_->addItem(category.path.isEmpty() ? category.name : category.path,
                                 QVariant::fromValue(static_cast<qlonglong>(category.id)));
    }
    stock_location_ = combo_with(this, {{QStringLiteral("Todas las ubicaciones"), QString()}});
    for (const Location& location : services_.catalog->list_locations(false)) {
        stock_location_->addItem(location.path.isEmpty() ? location.name : location.path,
                                 QVariant::fromValue(static_cast<qlonglong>(location.id)));
    }
    // These codes go into the query as they are, including the one for all states, so this list
    // needs no empty-data test as the two above do.
    stock_status_ = combo_with(this, {{QStringLiteral("Todos los estados"), REPORT_ALL},
                                      {QStringLiteral("Correcto"), REPORT_STATUS_OK},
                                      {QStringLiteral("Bajo"), REPORT_STATUS_LOW},
                                      {QStringLiteral("Agotado"), REPORT_STATUS_OUT}});
    auto* update = new QPushButton(QStringLiteral("Actualizar"), this);
    connect(update, &QPushButton::clicked, this, [this] { refresh(Tab::Stock); });

    filters->addWidget(stock_search_, 2);
    filters->addWidget(stock_category_, 1);
    filters->addWidget(stock_location_, 1);
    filters->addWidget(stock_status_);
    filters->addWidget(update);
    return finish_tab(Tab::Stock, filters, STOCK_HEADERS);
}

QWidget* ReportCenterDialog::build_movements_tab() {
    auto* filters = new QHBoxLayout();
    movement_search_ = new QLineEdit(this);
    movement_search_->setPlaceholderText(QStringLiteral("Buscar artículo, referencia, notas o ubicación…"));
    connect(movement_search_, &QLineEdit::returnPressed, this, [this] { refresh(Tab::Movements); });
    // The data are the stored words of the movement types rather than the Spanish labels, because
    // refresh() passes them on unchanged as the query's type.
    movement_type_ = combo_with(this, {{QStringLiteral("Todos los tipos"), REPORT_ALL},
                                       {QStringLiteral("Entrada"), stored_word(MovementType::Entry)},
                                       {QStringLiteral("Salida"), stored_word(MovementType::Exit)},
                                       {QStringLiteral("Ajuste"), stored_word(MovementType::Adjustment)}});
    movement_all_history_ = new QCheckBox(QStringLiteral("Todo el histórico"), this);
    const QDate today = QDate::currentDate();
    // Proposes the last 30 days: opened on 31 March, the range runs from 1 March to 31 March.
    movement_from_ = date_editor(this, today.addDays(-30));
    movement_to_ = date_editor(this, today);
    // Ticking the box only greys out the two dates; they keep their values and return when it is
    // cleared. refresh() looks at the box itself, not at whether the editors are enabled.
    connect(movement_all_history_, &QCheckBox::toggled, this, [this](bool all) {
        movement_from_->setEnabled(!all);
        movement_to_->setEnabled(!all);
    });
    auto* update = new QPushButton(QStringLiteral("Actualizar"), this);
    connect(update, &QPushButton::clicked, this, [this] { refresh(Tab::Movements); });

    filters->addWidget(movement_search_, 2);
    filters->addWidget(movement_type_);
    filters->addWidget(movement_all_history_);
    filters->addWidget(new QLabel(QStringLiteral("Desde"), this));
    filters->addWidget(movement_from_);
    filters->addWidget(new QLabel(QStringLiteral("Hasta"), this));
    filters->addWidget(movement_to_);
    filters->addWidget(update);
    return finish_tab(Tab::Movements, filters, MOVEMENT_HEADERS);
}

QWidget* ReportCenterDialog::build_commercial_tab() {
    auto* filters = new QHBoxLayout();
    commercial_search_ = new QLineEdit(this);
    commercial_search_->setPlaceholderText(QStringLiteral("Buscar referencia, proveedor o cliente…"));
    connect(commercial_search_, &QLineEdit::returnPressed, this, [this] { refresh(Tab::Commercial); });
    std::vector<std::pair<QString, QString>> types = {{QStringLiteral("Todos los tipos"), REPORT_ALL}};
    // Labels and codes come from the same functions for each type, so a filter entry reads like
    // the table cell it selects. A new document type must be added to this list to be offered.
    for (const DocumentType type : {DocumentType::Compra, DocumentType::Venta, DocumentType::DevolucionCompra,
                                    DocumentType::DevolucionVenta, DocumentType::Perdida}) {
        types.emplace_back(document_type_label(type), document_type_code(type));
    }
    commercial_type_ = combo_with(this, types);
    commercial_all_history_ = new QCheckBox(QStringLiteral("Todo el histórico"), this);
    const QDate today = QDate::currentDate();
    // Goes back one calendar month, not a fixed number of days. Qt shortens the day where needed:
    // from 31 March it gives the last day of February.
    commercial_from_ = date_editor(this, today.addMonths(-1));
    commercial_to_ = date_editor(this, today);
    connect(commercial_all_history_, &QCheckBox::toggled, this, [this](bool all) {
        commercial_from_->setEnabled(!all);
        commercial_to_->setEnabled(!all);
    });
    auto* update = new QPushButton(QStringLiteral("Actualizar"), this);
    connect(update, &QPushButton::clicked, this, [this] { refresh(Tab::Commercial); });

    filters->addWidget(commercial_search_, 2);
    filters->addWidget(commercial_type_);
    filters->addWidget(commercial_all_history_);
    filters->addWidget(new QLabel(QStringLiteral("Desde"), this));
    filters->addWidget(commercial_from_);
    filters->addWidget(new QLabel(QStringLiteral("Hasta"), this));
    filters->addWidget(commercial_to_);
    filters->addWidget(update);
    return finish_tab(Tab::Commercial, filters, COMMERCIAL_HEADERS);
}

// Completes a tab around the given filter row and records the widgets in the tab's own set. It has
// to run before refresh(), set_summary() or show_report() touch that tab, as they use these
// pointers unchecked.
QWidget* ReportCenterDialog::finish_tab(Tab tab, QLayout* filters, const QStringList& headers) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    // This is a reference into the dialog's stored set, so the assignments below are what
    // widgets(tab) hands out later.
    TabWidgets& parts = widgets(tab);
    parts.summary = new QLabel(page);
    parts.summary->setObjectName(QStringLiteral("SectionSubtitle"));
    parts.summary->setWordWrap(true);
    layout->addWidget(parts.summary);

    // The view does not take ownership of its model, so the dialog is made the parent and deletes
    // it.
    parts.model = new TextTableModel(headers, this);
    parts.table = new QTableView(page);
    parts.table->setModel(parts.model);
    apply_table_defaults(*parts.table);
    // Sizing to contents looks at a bounded number of rows, so 5,000 rows size as fast as 50.
    parts.table->horizontalHeader()->setResizeContentsPrecision(200);
    layout->addWidget(parts.table, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    parts.csv = new QPushButton(QStringLiteral("Exportar CSV…"), page);
    parts.pdf = new QPushButton(QStringLiteral("Exportar PDF…"), page);
    // The tab is captured by value, since the parameter is gone by the time the button is clicked.
    connect(parts.csv, &QPushButton::clicked, this, [this, tab] { ask_and_export(tab, Format::Csv); });
    connect(parts.pdf, &QPushButton::clicked, this, [this, tab] { ask_and_export(tab, Format::Pdf); });
    buttons->addWidget(parts.csv);
    buttons->addWidget(parts.pdf);
    // The strings name the service methods that export_report() calls for these two buttons, so
    // they must change together with them.
    offer_if_allowed(parts.csv, services_, SERVICE_REPORTS, "export_csv");
    offer_if_allowed(parts.pdf, services_, SERVICE_REPORTS, "export_pdf");
    layout->addLayout(buttons);
    return page;
}

// Returns true only when a new report is stored and shown. If the service throws, the earlier
// report, summary and table stay, because they are replaced only after the call has returned;
// has_report() can therefore still be true after a false result.
bool ReportCenterDialog::refresh(Tab tab) {
    try {
        switch (tab) {
            case Tab::Stock: {
                InventoryReportQuery query;
                query.search = stock_search_->text();
                // An id of 12 reads as "12", so it is set in the query; the "all" entry reads as
                // empty and leaves the field at its default.
                if (!stock_category_->currentData().toString().isEmpty()) {
                    query.category_id = stock_category_->currentData().toLongLong();
                }
                if (!stock_location_->currentData().toString().isEmpty()) {
                    query.location_id = stock_location_->currentData().toLongLong();
                }
                query.status = stock_status_->currentData().toString();
                stock_report_ = services_.reports->inventory_report(query);
                // Refers into the stored report, so it is valid only until the next report is
                // assigned.
                const InventoryReportSummary& s = stock_report_->summary;
                set_summary(
                    tab,
                    filled(QStringLiteral("Artículos: {} · Correctos: {} · Bajo mínimo: {} · Agotados: {} · "
                                          "Sin ubicación: {}"),
                           {count_text(s.total_materials), count_text(s.ok_materials),
                            count_text(s.low_stock_materials), count_text(s.out_of_stock_materials),
                            count_text(s.without_location)}));
                break;
            }
            case Tab::Movements: {
                MovementReportQuery query;
                // With the whole history chosen, both dates are left at the query's defaults.
                // Otherwise 5 March 2024 is passed as "2024-03-05", whatever the editor displays.
                if (!movement_all_history_->isChecked()) {
                    query.date_from = movement_from_->date().toString(QStringLiteral("yyyy-MM-dd"));
                    query.date_to = movement_to_->date().toString(QStringLiteral("yyyy-MM-dd"));
                }
                query.movement_type = movement_type_->currentData().toString();
                query.search = movement_search_->text();
                movement_report_ = services_.reports->movement_report(query);
                const MovementReportSummary& s = movement_report_->summary;
                // These four figures end both forms of the line, so they are built once, in the
                // order in which the templates name them.
                const QStringList rest = {count_text(s.entries), count_text(s.exits),
                                          count_text(s.adjustments), count_text(s.other)};
                // More movements can match than the summary counts. The line then shows both
                // numbers, as in "Movimientos: 12.345 de 20.000"; when they are equal, one is
                // enough.
                if (s.matching_movements > s.total_movements) {
                    set_summary(
                        tab,
                        filled(QStringLiteral("Movimientos: {} de {} · Entradas: {} · Salidas: {} · "
                                              "Ajustes: {} · Otros: {}"),
                               QStringList{count_text(s.total_movements), count_text(s.matching_movements)} +
                                   rest));
                } else {
                    set_summary(tab, filled(QStringLiteral("Movimientos: {} · Entradas: {} · Salidas: {} · "
                                                           "Ajustes: {} · Otros: {}"),
                                            QStringList{count_text(s.total_movements)} + rest));
                }
                break;
            }
            case Tab::Commercial: {
                // The commercial service may be absent, unlike the reports service. The message
                // takes the place of the figures, and the report and rows are cleared here because
                // this return skips show_report(). No message box opens, and with no report stored
                // an export stops as well.
                if (!services_.commercial) {
                    set_summary(tab, COMMERCIAL_UNAVAILABLE);
                    commercial_report_.reset();
                    widgets(tab).model->set_rows({});
                    return false;
                }
                CommercialReportQuery query;
                if (!commercial_all_history_->isChecked()) {
                    query.date_from = commercial_from_->date().toString(QStringLiteral("yyyy-MM-dd"));
                    query.date_to = commercial_to_->date().toString(QStringLiteral("yyyy-MM-dd"));
                }
                query.document_type = commercial_type_->currentData().toString();
                query.search = commercial_search_->text();
                commercial_report_ = services_.reports->commercial_report(query);
                const EconomicSummary& s = commercial_report_->summary;
                // The order must follow the placeholders in both templates below: purchases,
                // sales, returns, cost of sales, result, losses. The values are filled in by
                // position, so a swap would put an amount under the wrong label.
                const QStringList figures = {
                    money_text(s.purchases_net, currency_), money_text(s.sales_net, currency_),
                    money_text(s.returns_net, currency_),   money_text(s.cost_of_sales_net, currency_),
                    money_text(s.result_net, currency_),    money_text(s.losses_net, currency_)};
                // The size is unsigned, while count_text() and the comparison below work with a
                // signed count.
                const auto shown = static_cast<std::int64_t>(commercial_report_->documents.size());
                // The document count appears only when the list is cut short: 500 listed of 730
                // matching gives "Documentos: 500 de 730" before the figures. A complete list
                // shows the figures alone.
                if (commercial_report_->matching_documents > shown) {
                    set_summary(
                        tab,
                        filled(QStringLiteral("Documentos: {} de {} · Compras netas: {} · Ventas netas: {} · "
                                              "Devoluciones: {} · Coste ventas: {} · Resultado: {} · "
                                              "Pérdidas: {}"),
                               QStringList{count_text(shown),
                                           count_text(commercial_report_->matching_documents)} +
                                   figures));
                } else {
                    set_summary(tab, filled(QStringLiteral(
                                                "Compras netas: {} · Ventas netas: {} · Devoluciones: {} · "
                                                "Coste ventas: {} · Resultado: {} · Pérdidas: {}"),
                                            figures));
                }
                break;
            }
        }
    } catch (const std::exception& error) {
        QMessageBox::warning(this, translate_text(TITLE), translate_text(error_box_text(error)));
        return false;
    }
    // Reached only by the cases that left the switch with break, so the table is filled from the
    // report just stored.
    show_report(tab);
    return true;
}

// The text is kept beside the label because summary() returns it by reference and the PDF export
// prints it.
void ReportCenterDialog::set_summary(Tab tab, const QString& text) {
    widgets(tab).summary_text = text;
    widgets(tab).summary->setText(text);
}

void ReportCenterDialog::show_report(Tab tab) {
    TabWidgets& parts = widgets(tab);
    // The rows must be in the model before the columns are sized, since the widths come from their
    // contents.
    parts.model->set_rows(rows(tab, false));
    parts.table->resizeColumnsToContents();
}

// Anything other than stock or movements gets the commercial headers. The result is a fresh list,
// so translating never alters the shared constants.
QStringList ReportCenterDialog::headers(Tab tab, bool translated) const {
    const QStringList& source =
        tab == Tab::Stock ? STOCK_HEADERS : (tab == Tab::Movements ? MOVEMENT_HEADERS : COMMERCIAL_HEADERS);
    QStringList result;
    for (const QString& header : source) {
        result << maybe_translated(header, translated);
    }
    return result;
}

// The one source of cells for screen and export; only the flag differs. A tab without a stored
// report gives an empty list, not an error.
std::vector<QStringList> ReportCenterDialog::rows(Tab tab, bool translated) const {
    std::vector<QStringList> result;
    if (tab == Tab::Stock && stock_report_) {
        result.reserve(stock_report_->rows.size());
        for (const Material& m : stock_report_->rows) {
            // A missing category or location becomes an empty cell, so each row keeps its eight
            // cells and the later columns stay under their headers.
            result.push_back({m.sku, m.name, m.category_name.value_or(QString()), format_quantity(m.stock),
                              unit_label(m), format_quantity(m.minimum_stock),
                              maybe_translated(status_text(m.stock_status), translated),
                              m.location_path.value_or(QString())});
        }
    } else if (tab == Tab::Commercial && commercial_report_) {
        result.reserve(commercial_report_->documents.size());
        for (const TradeDocument& d : commercial_report_->documents) {
            // A document without a result gets an empty last cell, which keeps it distinct from a
            // result of zero. The date is passed on as the text the report holds.
            result.push_back({d.occurred_at,
                              maybe_translated(document_type_label(d.document_type), translated), d.reference,
                              d.supplier_name.value_or(QString()), d.customer_name,
                              money_text(d.total_net, currency_), money_text(d.total_gross, currency_),
                              d.result_net ? money_text(*d.result_net, currency_) : QString()});
        }
    } else if (tab == Tab::Movements && movement_report_) {
        result.reserve(movement_report_->rows.size());
        for (const Movement& mv : movement_report_->rows) {
            result.push_back({mv.created_at, mv.material_sku, mv.material_name,
                              maybe_translated(movement_type_label(mv.movement_type), translated),
                              format_quantity(mv.delta), format_quantity(mv.resulting_stock),
                              mv.location_path.value_or(QString()), mv.reference});
        }
    }
    return result;
}

// Tells whether a report is stored, not whether it has rows: a query that matched nothing still
// counts and can be exported.
bool ReportCenterDialog::has_report(Tab tab) const {
    switch (tab) {
        case Tab::Stock:
            return stock_report_.has_value();
        case Tab::Movements:
            return movement_report_.has_value();
        case Tab::Commercial:
            break;
    }
    return commercial_report_.has_value();
}

// The reference points into the dialog, so it must not outlive it, and its text changes with the
// next set_summary().
const QString& ReportCenterDialog::summary(Tab tab) const {
    return widgets(tab).summary_text;
}

QTableView* ReportCenterDialog::table(Tab tab) const {
    return widgets(tab).table;
}

QLabel* ReportCenterDialog::summary_label(Tab tab) const {
    return widgets(tab).summary;
}

QPushButton* ReportCenterDialog::export_button(Tab tab, Format format) const {
    return format == Format::Csv ? widgets(tab).csv : widgets(tab).pdf;
}

void ReportCenterDialog::ask_and_export(Tab tab, Format format) {
    // Loads a missing report before asking for a file name, so the user is not asked for a
    // destination when there is nothing to write.
    if (!has_report(tab) && !refresh(tab)) {
        return;
    }
    // Indexed by the numeric value of the tab and then by format, CSV first. The rows must stay in
    // the order of the Tab values, as must the titles in export_report().
    static const char* const names[3][2] = {{"informe_almacenario.csv", "informe_almacenario.pdf"},
                                            {"informe_movimientos.csv", "informe_movimientos.pdf"},
                                            {"informe_comercial.csv", "informe_comercial.pdf"}};
    const bool csv = format == Format::Csv;
    const QString proposal =
        QDir(paths_.exports).filePath(QString::fromLatin1(names[static_cast<int>(tab)][csv ? 0 : 1]));
    const QString chosen = QFileDialog::getSaveFileName(
        this,
        translate_text(csv ? QStringLiteral("Exportar informe a CSV")
                           : QStringLiteral("Exportar informe a PDF")),
        proposal, translate_text(csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("PDF (*.pdf)")));
    // Qt returns an empty name when the user cancels, so the export ends here without a message.
    if (chosen.isEmpty()) {
        return;
    }
    // The message shows the path returned by the service rather than the one chosen. An empty
    // result needs no message here, because export_report() or its refresh has already reported
    // the failure where there was one to show.
    if (const std::optional<QString> written = export_report(tab, format, chosen)) {
        QMessageBox::information(this, translate_text(TITLE),
                                 translate_text(QStringLiteral("Informe exportado:\n\n%1").arg(*written)));
    }
}

// Writes without asking for a path, and repeats the report check so that it can be called
// directly. A failed export gives an error box and an empty result; on success the service's
// returned path is passed on.
std::optional<QString> ReportCenterDialog::export_report(Tab tab, Format format, const QString& destination) {
    if (!has_report(tab) && !refresh(tab)) {
        return std::nullopt;
    }
    std::vector<ReportRow> cells;
    // Built again with translation on, instead of being read from the table, whose rows hold the
    // untranslated words.
    for (const QStringList& row : rows(tab, true)) {
        cells.emplace_back(row.begin(), row.end());
    }
    static const char* const titles[] = {"Informe de almacenario", "Informe de movimientos",
                                         "Informe comercial"};
    try {
        if (format == Format::Csv) {
            return services_.reports->export_csv(destination, headers(tab, true), cells);
        }
        // Only the PDF carries a title and the summary line; the CSV receives just headers and
        // cells. The summary is the text of the last refresh, so it belongs to the same report as
        // the rows.
        return services_.reports->export_pdf(destination,
                                             translate_text(QString::fromUtf8(titles[static_cast<int>(tab)])),
                                             translate_text(summary(tab)), headers(tab, true), cells);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, translate_text(TITLE), translate_text(error_box_text(error)));
    }
    return std::nullopt;
}

}  // namespace almacenario
