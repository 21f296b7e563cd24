#pragma once

#include "app/app_paths.h"
#include "application/authorization/authorized_services.h"

#include <QDialog>
#include <QString>
#include <functional>

class QPushButton;

namespace almacenario {

// How the transfer window asks and tells the user; replaced in tests.
struct TransferPrompts {
    // Save or open dialog: parent, title, start path, filter. An empty answer means cancelled.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> save_file;
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> open_file;
    // A Yes/No question: parent, title, text; true only for Yes.
    std::function<bool(QWidget*, const QString&, const QString&)> confirm;
    // Information and warning boxes: parent, title, text.
    std::function<void(QWidget*, const QString&, const QString&)> inform;
    std::function<void(QWidget*, const QString&, const QString&)> warn;

    static TransferPrompts interactive();
};

// Moves the whole installation (database and preferences) to another computer in one package.
class TransferDialog : public QDialog {
    Q_OBJECT

public:
    TransferDialog(AuthorizedServices services, AppPaths paths, QWidget* parent = nullptr,
                   TransferPrompts prompts = TransferPrompts::interactive());

    // Asks where to save and writes the package; true when it was written.
    bool export_package();
    // Asks for a package and, after a confirmation, replaces the data with it and writes its
    // preferences; true when the data were replaced (the window is then accepted and the program
    // must close, see imported()).
    bool import_package();
    bool imported() const { return imported_; }

    QPushButton* export_button() const { return export_button_; }
    QPushButton* import_button() const { return import_button_; }

protected:
    bool event(QEvent* event) override;

private:
    void fit_wrapped_texts();

    AuthorizedServices services_;
    AppPaths paths_;
    TransferPrompts prompts_;
    QPushButton* export_button_ = nullptr;
    QPushButton* import_button_ = nullptr;
    bool imported_ = false;
};

// The package name with ".kvalm" appended when it does not end with it (in any case).
QString with_package_suffix(const QString& file);

}  // namespace almacenario
