/*
 * Lets the user write the database and settings to one package, or replace the current data with
 * such a package. Both buttons lead to a method that asks for a file through the replaceable
 * prompts and then runs the transfer service behind a progress window, where errors and
 * cancellation end in a false result. An import continues by storing the package's preferences,
 * sets imported_ and accepts the dialog, which tells the caller to close the program. The dialog
 * also adjusts its own minimum height, because its wrapped texts can change length.
 */
#include "presentation/tools/transfer_dialog.h"

#include "app/settings.h"
#include "application/authorization/permission_table.h"
#include "application/maintenance/transfer_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/maintenance/progress_window.h"
#include "presentation/rights.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Transferir Almacenario a otro PC");
const QString EXPORT_TITLE = QStringLiteral("Exportar Almacenario completo");
const QString IMPORT_TITLE = QStringLiteral("Importar Almacenario completo");
const QString PACKAGE_FILTER = QStringLiteral("Paquete Almacenario (*.kvalm)");
const QString PACKAGE_SUFFIX = QStringLiteral(".kvalm");
constexpr int MINIMUM_WIDTH = 600;

// Runs `work` behind a progress window. A failure is shown in the error box; a cancellation changed
// nothing and needs no message. True when the work was done.
template <typename Work>
bool run_with_progress(QWidget* parent, Work&& work) {
    // Cancellation is caught inside the callable, so report_errors sees a normal end and returns
    // true; this flag turns that into false. The progress window is local to the callable, so it
    // is gone before any error box appears.
    bool cancelled = false;
    const bool done = report_errors(parent, [&] {
        ProgressWindow progress(parent);
        try {
            work(progress.callback());
        } catch (const OperationCancelledError&) {
            cancelled = true;
        }
    });
    return done && !cancelled;
}

}  // namespace

QString with_package_suffix(const QString& file) {
    return with_suffix(file, PACKAGE_SUFFIX);
}

TransferPrompts TransferPrompts::interactive() {
    TransferPrompts prompts;
    // Title and filter are translated here, so callers pass the Spanish source texts. Cancelling
    // the file dialog gives an empty string, which the callers treat as a refusal.
    prompts.save_file = [](QWidget* parent, const QString& title, const QString& start,
                           const QString& filter) {
        return QFileDialog::getSaveFileName(parent, translate_text(title), start, translate_text(filter));
    };
    prompts.open_file = [](QWidget* parent, const QString& title, const QString& start,
                           const QString& filter) {
        return QFileDialog::getOpenFileName(parent, translate_text(title), start, translate_text(filter));
    };
    // No is the default button, so pressing Enter by habit does not confirm, and closing the box
    // counts as No too.
    prompts.confirm = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.inform = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    prompts.warn = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    return prompts;
}

TransferDialog::TransferDialog(AuthorizedServices services, AppPaths paths, QWidget* parent,
                               TransferPrompts prompts)
    : QDialog(parent),
      services_(std::move(services)),
      paths_(std::move(paths)),
      prompts_(std::move(prompts)) {
    setWindowTitle(TITLE);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // At least 600 pixels wide, wider when the buttons need it: a minimum set on the dialog itself
    // would let the layout squeeze them.
    const QMargins margins = layout->contentsMargins();
    // The strut applies to the area inside the margins, so these are taken off first: with margins
    // of 9 on each side it is 600 - 18 = 582, and the dialog comes to 600.
    layout->addStrut(MINIMUM_WIDTH - margins.left() - margins.right());
    auto* intro =
        new QLabel(QStringLiteral("Exporta la base de datos y la configuración en un único paquete, o "
                                  "importa un paquete creado en otro ordenador."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // The package is a full copy of the data, accounts included: whoever holds it can read everything
    // and try the password hashes offline.
    auto* caution = new QLabel(QStringLiteral("El paquete contiene la base de datos completa, incluidos los "
                                              "usuarios y los hash de sus contraseñas: guárdalo en un lugar "
                                              "seguro."),
                               this);
    caution->setWordWrap(true);
    layout->addWidget(caution);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    export_button_ = new QPushButton(EXPORT_TITLE, this);
    import_button_ = new QPushButton(IMPORT_TITLE, this);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addWidget(export_button_);
    buttons->addWidget(import_button_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Without a transfer service both buttons are offered as unavailable. The export and import
    // methods test the pointer again, since they are public and can be called without the buttons.
    const bool available = services_.transfer != nullptr;
    offer_if_allowed(export_button_, services_, SERVICE_TRANSFER, "export_package", available);
    offer_if_allowed(import_button_, services_, SERVICE_TRANSFER, "import_package", available);
    connect(export_button_, &QPushButton::clicked, this, [this] { export_package(); });
    connect(import_button_, &QPushButton::clicked, this, [this] { import_package(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    fit_wrapped_texts();
}

// Qt sends LayoutRequest when the layout has been invalidated, for example by a changed label
// text. The base class must still get the event to do its own handling.
bool TransferDialog::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        fit_wrapped_texts();
    }
    return QDialog::event(event);
}

void TransferDialog::fit_wrapped_texts() {
    // A window's own minimum leaves out the height that wrapped texts need at its minimum width; the
    // texts change with the language, so the height is measured again whenever the layout changes.
    const int width = layout()->totalMinimumSize().width();
    const int height = layout()->totalHeightForWidth(width);
    // A layout without height-for-width reports -1, which must not become a minimum. Skipping an
    // unchanged height avoids setting off further layout requests from within the handling of one.
    if (height > 0 && height != minimumHeight()) {
        setMinimumHeight(height);
    }
}

bool TransferDialog::export_package() {
    if (!services_.transfer) {
        return false;
    }
    const QString chosen = prompts_.save_file(
        this, EXPORT_TITLE, QDir(paths_.exports).filePath(QStringLiteral("Almacenario_Completo.kvalm")),
        PACKAGE_FILTER);
    if (chosen.isEmpty()) {
        return false;
    }
    const QString file = with_package_suffix(chosen);
    const bool written = run_with_progress(this, [&](const ProgressCallback& progress) {
        // The settings are opened inside the work, so a failure there also reaches the error box.
        // The temporary they come from lives until the end of this statement, and so through the
        // whole export.
        services_.transfer->export_package(file, exportable_settings(*open_settings()), progress);
    });
    if (written) {
        prompts_.inform(this, TITLE, QStringLiteral("Paquete completo generado correctamente."));
    }
    return written;
}

bool TransferDialog::import_package() {
    if (!services_.transfer) {
        return false;
    }
    const QString file = prompts_.open_file(this, IMPORT_TITLE, paths_.exports, PACKAGE_FILTER);
    // The order matters: an empty file name ends the test, so the user is not asked to confirm an
    // import without a file.
    if (file.isEmpty() ||
        !prompts_.confirm(this, IMPORT_TITLE,
                          QStringLiteral("Se sustituirán los datos actuales después de crear una copia de "
                                         "seguridad. ¿Continuar?"))) {
        return false;
    }
    // Declared outside the callable because the preferences it carries are applied after the
    // progress window has closed.
    TransferImport imported;
    const bool restored = run_with_progress(this, [&](const ProgressCallback& progress) {
        imported = services_.transfer->import_package(file, progress);
    });
    if (!restored) {
        return false;
    }
    // Set as soon as the data are replaced and before the preferences are tried, so the caller
    // closes the program whatever happens to them. A failed or cancelled import returns above and
    // leaves it false.
    imported_ = true;
    // The data are in place: a failure to store the preferences must not stop the restart.
    bool settings_written = false;
    try {
        auto settings = open_settings();
        apply_imported_settings(*settings, imported.settings);
        // QSettings may delay writing, so status() tells whether the values reached the store only
        // after sync().
        settings->sync();
        settings_written = settings->status() == QSettings::NoError;
    } catch (const std::exception&) {
        settings_written = false;
    }
    if (!settings_written) {
        prompts_.warn(
            this, TITLE,
            QStringLiteral("Los datos se han importado, pero no se ha podido guardar la configuración "
                           "del paquete."));
    }
    prompts_.inform(this, TITLE,
                    QStringLiteral("Importación completada. Almacenario se cerrará para cargar los datos "
                                   "restaurados."));
    // Ends the caller's exec(); the caller then reads imported().
    accept();
    return true;
}

}  // namespace almacenario
