#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/models/record_ids.h"
#include "presentation/page.h"

#include <QDialog>
#include <QTreeWidget>
#include <optional>
#include <unordered_map>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace almacenario {

// Where a moved location goes relative to the target: just before or after it among its siblings,
// as its last child, or last at the top level (no target).
enum class MoveRelation { before, after, inside, root };

// Parent and position among the new siblings, as move_location takes them.
struct MoveDestination {
    std::optional<Id> parent_id;
    int position = 0;
};

// Destination of moving `source_id` relative to `target_id` within `locations` (the active locations
// in the catalogue's order). Positions never count the source itself. Fails with std::runtime_error
// carrying the Spanish message when the source or target is no longer listed or a target is missing.
MoveDestination move_destination(const std::vector<Location>& locations, Id source_id, MoveRelation relation,
                                 std::optional<Id> target_id);

// The source and every location below it, found through the parent links of `locations`.
std::vector<Id> branch_ids(const std::vector<Location>& locations, Id source_id);

// A location offered as a menu-move target: its id and its label (path or name, then " [code]").
struct MoveCandidate {
    Id id = 0;
    QString label;
};
// Every listed location outside the source's own branch, in list order.
std::vector<MoveCandidate> move_candidates(const std::vector<Location>& locations, Id source_id);

// The page's location tree. It moves and removes nothing itself: a drop becomes moveRequested, emitted
// from the event loop once the drag is over, and the page carries the move out through the service.
// Drops on the dragged location's own branch are refused.
class LocationsMainTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int ID_ROLE = RECORD_ID_ROLE;

    explicit LocationsMainTreeWidget(QWidget* parent = nullptr);

    struct DropRequest {
        Id source_id = 0;
        MoveRelation relation = MoveRelation::root;
        std::optional<Id> target_id;
    };
    // The move a drop at `point` (viewport coordinates) asks for: above an item `before`, below it
    // `after`, on it `inside`, on the empty area `root`. None without a current location or inside the
    // current location's branch (the location itself excepted, which the page treats as no move).
    std::optional<DropRequest> drop_request_at(const QPoint& point) const;
    // What a drop at `point` does: queues moveRequested and returns true, or refuses and returns false.
    bool drop_at(const QPoint& point);

signals:
    void moveRequested(Id source_id, MoveRelation relation, std::optional<Id> target_id);

protected:
    void startDrag(Qt::DropActions supported_actions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void post(const DropRequest& request);

    bool dragging_ = false;
    std::optional<DropRequest> pending_;
};

// The list dialog of a menu move: a prompt over a non-editable list of targets, the first preselected.
// The choice is the chosen entry's position, never its text.
class MoveTargetDialog : public QDialog {
    Q_OBJECT

public:
    MoveTargetDialog(const QString& prompt, const std::vector<MoveCandidate>& candidates,
                     QWidget* parent = nullptr);

    QComboBox* choices() const { return choices_; }
    // The id of the chosen entry.
    std::optional<Id> chosen_id() const;

private:
    QComboBox* choices_;
};

// Tree of the active storage locations: reorder and re-parent by drag and drop, the "Mover..." menu or
// the context menu, copy or delete a whole structure, open the location manager and show the articles of
// a location.
class LocationsPage : public Page {
    Q_OBJECT

public:
    explicit LocationsPage(AuthorizedServices services, QWidget* parent = nullptr);

    void refresh() override;
    // Reloads the tree; selects, shows and scrolls to `select_id` when it is listed.
    void refresh(std::optional<Id> select_id);

    void new_location();
    void new_child();
    void edit_location();
    void move_selected(MoveRelation relation);
    void copy_structure();
    void delete_selected_location();
    void view_materials();
    // Computes the destination and moves through the service; a drop asks first when the container
    // changes.
    void apply_move(Id source_id, MoveRelation relation, std::optional<Id> target_id, bool from_drop);

    std::optional<Id> selected_location_id() const;
    const std::vector<Location>& locations() const { return locations_; }
    QTreeWidgetItem* item_for(Id location_id) const;

    LocationsMainTreeWidget* tree() const { return tree_; }
    QLabel* hint_label() const { return hint_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* new_child_button() const { return new_child_button_; }
    QPushButton* edit_button() const { return edit_button_; }
    QPushButton* move_button() const { return move_button_; }
    QPushButton* copy_button() const { return copy_button_; }
    QPushButton* materials_button() const { return materials_button_; }
    QMenu* move_menu() const { return move_menu_; }
    // The context menu for the current selection, or none without one; the caller owns it.
    QMenu* build_context_menu();

signals:
    void request_materials_for_location(Id location_id);

protected:
    bool event(QEvent* event) override;

private:
    // Loads the active locations; false on failure, after showing the error when `report` is set.
    bool load(bool report);
    void rebuild_tree(std::optional<Id> select_id);
    void open_manager(std::optional<Id> initial_id, std::optional<Id> default_parent_id);
    void show_context_menu(const QPoint& point);
    const Location* find(Id location_id) const;
    // The question asked before a drop moves `source` into another container.
    QString move_question(const Location& source, std::optional<Id> parent_id) const;

    AuthorizedServices services_;
    std::vector<Location> locations_;
    std::unordered_map<Id, QTreeWidgetItem*> items_;
    bool loaded_ = false;

    LocationsMainTreeWidget* tree_;
    QLabel* hint_;
    QPushButton* new_button_;
    QPushButton* new_child_button_;
    QPushButton* edit_button_;
    QPushButton* move_button_;
    QPushButton* copy_button_;
    QPushButton* materials_button_;
    QMenu* move_menu_;
};

}  // namespace almacenario
