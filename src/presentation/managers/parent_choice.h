#pragma once

#include "domain/records.h"

#include <QComboBox>
#include <QString>
#include <optional>
#include <vector>

class QPushButton;

namespace almacenario {

class RecordEditorDialog;

// "Pertenece a" of the hierarchical managers: a first entry for the top level, then every record but
// the one in the form, by its path, " (inactiva)" marking inactive ones. A choice that is no longer
// listed falls back to the first entry.
class ParentChoice : public QComboBox {
public:
    struct Entry {
        Id id = 0;
        QString label;  // path, or the name when the path is empty
        bool active = true;
    };

    ParentChoice(const QString& top_level_text, QWidget* parent);

    // The records to choose from; keeps the current choice.
    void set_entries(std::vector<Entry> entries);
    // Leaves `excluded` out (none: every record) and chooses `chosen`.
    void place(std::optional<Id> excluded, std::optional<Id> chosen);
    // Chooses `id` (none: the top level).
    void choose(std::optional<Id> id);
    std::optional<Id> chosen() const;

private:
    void rebuild(std::optional<Id> chosen);

    QString top_level_text_;
    std::vector<Entry> entries_;
    std::optional<Id> excluded_;
};

// "Nueva raíz" and "Añadir dentro" above the list of a hierarchical manager: a new record at the top
// level, or under the selected record.
class HierarchyActions : public QObject {
public:
    HierarchyActions(RecordEditorDialog& dialog, ParentChoice& parents, QString no_selection_message);

    void new_root();
    // Without a selection, an information box with the no-selection message.
    void add_inside();

    QPushButton* new_root_button() const { return new_root_button_; }
    QPushButton* add_inside_button() const { return add_inside_button_; }

private:
    RecordEditorDialog& dialog_;
    ParentChoice& parents_;
    QString no_selection_message_;
    QPushButton* new_root_button_;
    QPushButton* add_inside_button_;
};

}  // namespace almacenario
