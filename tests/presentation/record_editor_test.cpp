/*
 * Drives a RecordEditorDialog over a form that keeps its rows in a map, so search and action rules
 * are tested without a database. The fixture hands the dialog this form as its editor and also
 * reads from it in the list and delete callbacks. A test acts through the dialog, then checks the
 * dialog or the form's public members.
 */
#include "presentation/editor/record_editor_dialog.h"

#include "presentation/editor/record_form.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

namespace almacenario {
namespace {

// Records kept in memory: a name and a parent.
class NameForm : public RecordForm {
public:
    NameForm() {
        name_ = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(name_);
        setFocusProxy(name_);
    }

    std::map<Id, RecordRow> stored;
    std::vector<Id> removed;

    std::vector<RecordRow> list() const {
        std::vector<RecordRow> rows;
        for (const auto& [id, row] : stored) {
            rows.push_back(row);
        }
        return rows;
    }
    bool load(Id id) override {
        const auto found = stored.find(id);
        if (found == stored.end()) {
            return false;
        }
        name_->setText(found->second.cells.front());
        return true;
    }
    void clear() override { name_->clear(); }
    void copy_from(Id id) override { name_->setText(stored.at(id).cells.front()); }
    QVariantList state() const override { return {name_->text()}; }
    // Without an id, the new one is the row count plus 100: the three seeded rows give 103, clear
    // of ids 1 to 3.
    std::optional<Id> save(std::optional<Id> id) override {
        const Id saved = id.value_or(static_cast<Id>(stored.size()) + 100);
        stored[saved] = {saved, std::nullopt, {name_->text()}, {name_->text()}};
        return saved;
    }

    QLineEdit* name_;
};

class RecordEditorTest : public ::testing::Test {
protected:
    RecordEditorTest() {
        // Qt allows no widget before the application object exists, so this comes ahead of the
        // form and the dialog.
        testing::test_application();
        form = new NameForm;
        form->stored[1] = {1, std::nullopt, {QStringLiteral("Calles")}, {QStringLiteral("Calles")}};
        form->stored[2] = {2, 1, {QStringLiteral("Hauptstraße")}, {QStringLiteral("Hauptstraße")}};
        form->stored[3] = {3, std::nullopt, {QStringLiteral("Plazas")}, {QStringLiteral("Plazas")}};
        dialog = std::make_unique<RecordEditorDialog>(
            RecordEditorOptions{.tree = true, .columns = {QStringLiteral("Nombre")}}, form);
        dialog->list_records([this](const RecordQuery&) { return form->list(); });
        // Deleting only notes the id and leaves the row stored, so a test can tell whether the
        // callback ran.
        dialog->delete_records({}, [this](Id id) { form->removed.push_back(id); });
        dialog->open_on(std::nullopt);
    }

    NameForm* form;
    std::unique_ptr<RecordEditorDialog> dialog;
};

TEST_F(RecordEditorTest, SearchFoldsCaseInFullAndKeepsTheAncestorsOfAMatch) {
    // Full case folding turns "ß" into "ss", so "Hauptstraße" matches; lowering letter by letter
    // would keep the "ß". Row 1 does not match and is listed as the parent of row 2.
    dialog->search_edit()->setText(QStringLiteral("STRASSE"));
    EXPECT_EQ(dialog->listed_ids(), (std::vector<Id>{1, 2}));
    dialog->search_edit()->setText(QStringLiteral("  plaz "));
    EXPECT_EQ(dialog->listed_ids(), (std::vector<Id>{3}));
    dialog->search_edit()->clear();
    EXPECT_EQ(dialog->listed_ids(), (std::vector<Id>{1, 2, 3}));
}

TEST_F(RecordEditorTest, ARestrictedActionStaysDisabledAndDoesNothing) {
    // With a record selected, an empty removed list later can't be explained by having nothing to
    // delete.
    dialog->list_view()->setCurrentIndex(dialog->index_of(3));
    ASSERT_EQ(dialog->current_id(), 3);
    QPushButton* remove = dialog->button(EditorAction::Delete);
    dialog->restrict_action(EditorAction::Delete, QStringLiteral("Requiere el permiso «articles.manage»."));
    dialog->set_action_enabled(remove, true);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Requiere el permiso «articles.manage»."));
    // Called directly, not by a click, so the disabled button alone can't account for the refusal.
    dialog->trigger(EditorAction::Delete);
    EXPECT_TRUE(form->removed.empty());

    // The other actions still run.
    EXPECT_TRUE(dialog->button(EditorAction::Copy)->isEnabled());
    dialog->trigger(EditorAction::Copy);
    EXPECT_FALSE(dialog->current_id());
    EXPECT_EQ(form->name_->text(), QStringLiteral("Plazas"));
    EXPECT_TRUE(dialog->has_unsaved_changes());
}

}  // namespace
}  // namespace almacenario
