#pragma once

#include "application/authorization/authorized_services.h"

#include <QString>
#include <functional>

class QWidget;

namespace almacenario {

// How the import entries ask for files: open or save dialog with title, suggested name and filter.
// An empty result means cancelled. Replaced in tests.
struct ImportFilePrompts {
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> open_file;
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> save_file;

    static ImportFilePrompts interactive();
};

// Asks for a spreadsheet, previews it and offers the import; true when articles were imported.
bool import_materials_from_file(QWidget* parent, const AuthorizedServices& services,
                                const ImportFilePrompts& prompts = ImportFilePrompts::interactive());
// Asks where to write the import template and writes it; true when it was written.
bool save_import_template(QWidget* parent, const AuthorizedServices& services,
                          const ImportFilePrompts& prompts = ImportFilePrompts::interactive());

}  // namespace almacenario
