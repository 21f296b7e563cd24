#pragma once

// What the forms of the category, unit and location managers share.

#include "domain/records.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/editor/record_editor_dialog.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace almacenario {

// The record of `records` with the id `id`, or null.
template <typename Record>
const Record* find_record(const std::vector<Record>& records, Id id) {
    const auto found =
        std::find_if(records.begin(), records.end(), [id](const Record& r) { return r.id == id; });
    return found == records.end() ? nullptr : &*found;
}

// The status cell of a category, unit or location.
inline QString catalog_status(bool active) {
    return active ? QStringLiteral("Activa") : QStringLiteral("Eliminada");
}

// Every record that `read_all` lists, or the `listed` ones when it cannot list them: a copy still gets a
// proposed name, and saving checks it against every record.
template <typename Record, typename ReadAll>
std::vector<Record> all_or_listed(ReadAll&& read_all, const std::vector<Record>& listed) {
    std::vector<Record> all;
    return report_errors(nullptr, {.shown = false}, [&] { all = read_all(); }) ? all : listed;
}

// Lists the records through the form's list(query), and deletes with its remove(id) after the delete
// confirmation, which names the record as `kind`, a blank and «its name» ("la categoría «Manuales»").
template <typename Form>
void manage_records(RecordEditorDialog& dialog, Form& form, const QString& kind, const QString& details) {
    dialog.list_records([&form](const RecordQuery& query) { return form.list(query); });
    dialog.delete_records(
        [&dialog, &form, kind, details](Id id) {
            // Composed by concatenation so that "%1" or "{}" inside a name is shown as typed.
            return confirm_structural_delete(
                &dialog, kind + QStringLiteral(" «") + form.name_of(id) + QStringLiteral("»"), details);
        },
        [&form](Id id) { form.remove(id); });
}

}  // namespace almacenario
