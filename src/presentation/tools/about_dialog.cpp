/*
 * Builds two modal dialogs, one with the program's name and version and one with tabbed help
 * texts. Both constructors fill a vertical layout from top to bottom and end it with a shared
 * button row, whose link buttons open a web address and whose last button closes the dialog. The
 * content is fixed at construction, and the widgets are freed through their Qt parents.
 */
#include "presentation/tools/about_dialog.h"

#include "app/constants.h"
#include "presentation/main_window.h"
#include "presentation/tools/maker_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace almacenario {
namespace {

QLabel* wrapped_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A row of buttons: `left` ones, a stretch, then "Cerrar".
QHBoxLayout* button_row(QDialog* dialog, std::initializer_list<std::pair<const char*, QString>> left) {
    // The row starts without a parent; the caller's addLayout hands it to the dialog's layout,
    // which then owns it. The buttons already belong to the dialog.
    auto* row = new QHBoxLayout();
    for (const auto& [text, url] : left) {
        auto* button = new QPushButton(QString::fromUtf8(text), dialog);
        // The lambda keeps its own copy of the address because the list passed in is gone by the
        // time of a click. With the dialog as context object, the connection ends when the dialog
        // is destroyed.
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [dialog, url = url] { open_link(url, dialog); });
        row->addWidget(button);
    }
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(close);
    return row;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Acerca de Almacenario"));
    setModal(true);
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Kestrova Almacenario"), this);
    // The stylesheet selects by object name, so this text must stay equal to OBJECT_SECTION_TITLE
    // in theme.h.
    title->setObjectName(QStringLiteral("SectionTitle"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Versión %1").arg(PACKAGE_VERSION), this));
    layout->addWidget(
        wrapped_label(QStringLiteral("Gestión de almacenario para Windows.\n\nEl programa es plenamente "
                                     "funcional sin realizar ninguna donación."),
                      this));
    layout->addStretch(1);
    layout->addLayout(button_row(this, {{"Página del programa", PRODUCT_URL}, {"Ayuda", HELP_URL}}));
}

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Ayuda de Almacenario"));
    setModal(true);
    resize(720, 560);
    setMinimumSize(600, 420);  // room for every help text, wrapped, in every language
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    // Each pair is a tab title and its text, shown in this order; another pair here is enough to
    // add a tab.
    const std::pair<const char*, const char*> pages[] = {
        {"Artículos", "Crea, edita, duplica, busca y organiza artículos por categoría, unidad y ubicación."},
        {"Movimientos",
         "Registra entradas, salidas, ajustes y transferencias manteniendo el historial de stock."},
        {"Recuento", "Inicia un recuento físico, escanea códigos y reconcilia diferencias de stock."},
        {"Copias",
         "Las copias automáticas protegen la base de datos. También puedes crear copias manuales "
         "desde Archivo."},
        {"Usuarios", "El administrador puede crear usuarios y asignar roles y permisos."},
    };
    for (const auto& [title, text] : pages) {
        auto* page = new QWidget(tabs);
        auto* page_layout = new QVBoxLayout(page);
        page_layout->addWidget(wrapped_label(QString::fromUtf8(text), page));
        page_layout->addStretch(1);
        tabs->addTab(page, QString::fromUtf8(title));
    }
    layout->addWidget(tabs, 1);
    layout->addLayout(button_row(this, {{"Abrir ayuda web", HELP_URL}}));
}

}  // namespace almacenario
