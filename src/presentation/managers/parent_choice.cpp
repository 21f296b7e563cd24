/*
 * Fills a combo box with the possible parents of a record, and provides the two buttons that start
 * a new record at the top level or under the selected one. ParentChoice keeps the entries and the
 * excluded id, and rebuilds its items from them whenever either changes. Each rebuild ends in
 * choose(), so a choice that has disappeared becomes the top level. HierarchyActions passes
 * new_record() a callback that sets the parent through choose().
 */
#include "presentation/managers/parent_choice.h"

#include "presentation/editor/record_editor_dialog.h"
#include "presentation/models/record_ids.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace almacenario {

ParentChoice::ParentChoice(const QString& top_level_text, QWidget* parent)
    : QComboBox(parent), top_level_text_(top_level_text) {
    addItem(top_level_text_);
}

void ParentChoice::set_entries(std::vector<Entry> entries) {
    // Read before the rebuild, because clear() removes the items that chosen() reads from.
    const std::optional<Id> previous = chosen();
    entries_ = std::move(entries);
    rebuild(previous);
}

void ParentChoice::place(std::optional<Id> excluded, std::optional<Id> chosen) {
    excluded_ = excluded;
    rebuild(chosen);
}

void ParentChoice::choose(std::optional<Id> id) {
    // findData() gives -1 for an id that is not listed, which the next line turns into index 0,
    // the top level.
    const int index = id ? findData(id_data(*id)) : 0;
    setCurrentIndex(index < 0 ? 0 : index);
}

std::optional<Id> ParentChoice::chosen() const {
    return id_of(currentData());
}

void ParentChoice::rebuild(std::optional<Id> chosen) {
    // Refilling and choosing again would emit index changes for passing states. Listeners
    // therefore hear nothing of a rebuild, even when the choice falls back to the top level.
    const QSignalBlocker blocker(this);
    clear();
    // Must stay the first item, since choose() uses index 0 for the top level.
    addItem(top_level_text_);
    for (const Entry& entry : entries_) {
        // An empty excluded_ equals no id, so nothing is skipped then.
        if (entry.id == excluded_) {
            continue;
        }
        addItem(entry.active ? entry.label : entry.label + QStringLiteral(" (inactiva)"), id_data(entry.id));
    }
    choose(chosen);
}

HierarchyActions::HierarchyActions(RecordEditorDialog& dialog, ParentChoice& parents,
                                   QString no_selection_message)
    : QObject(&dialog),
      dialog_(dialog),
      parents_(parents),
      no_selection_message_(std::move(no_selection_message)) {
    auto* row = new QHBoxLayout();
    new_root_button_ = new QPushButton(QStringLiteral("Nueva raíz"), dialog.list_panel());
    add_inside_button_ = new QPushButton(QStringLiteral("Añadir dentro"), dialog.list_panel());
    for (QPushButton* button : {new_root_button_, add_inside_button_}) {
        // Enter in a field must not start a new record.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    row->addStretch(1);
    dialog.list_tools()->insertLayout(0, row);
    connect(new_root_button_, &QPushButton::clicked, this, &HierarchyActions::new_root);
    connect(add_inside_button_, &QPushButton::clicked, this, &HierarchyActions::add_inside);
}

void HierarchyActions::new_root() {
    dialog_.new_record([this] { parents_.choose(std::nullopt); });
}

void HierarchyActions::add_inside() {
    const std::optional<Id> container = dialog_.selected_id();
    if (!container) {
        QMessageBox::information(&dialog_, QStringLiteral("Almacenario"), no_selection_message_);
        return;
    }
    // The id is captured by value, so the callback does not depend on what is selected when it
    // runs.
    dialog_.new_record([this, container] { parents_.choose(container); });
}

}  // namespace almacenario
