#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/managers/manager_base.h"

#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace almacenario {

// One row of the content panel: an article held in the location or below it.
struct LocationContentRow {
    Id material_id = 0;
    QString sku;
    QString name;
    double quantity = 0.0;
    QString location_path;
};

// Storage locations and containers: a searchable tree of the locations, the form of one, and what the
// selected location and everything below it holds.
class LocationManagerDialog : public ManagerBase {
    Q_OBJECT

public:
    LocationManagerDialog(AuthorizedServices services, std::optional<Id> initial_id = std::nullopt,
                          std::optional<Id> default_parent_id = std::nullopt, QWidget* parent = nullptr);

    QLineEdit* name_edit() const { return name_; }
    QLineEdit* code_edit() const { return code_; }
    QLineEdit* type_edit() const { return type_; }
    QPlainTextEdit* description_edit() const { return description_; }
    QGroupBox* content_group() const { return content_group_; }
    QTableWidget* content_table() const { return content_table_; }
    QLabel* content_label() const { return content_label_; }

protected:
    std::vector<ManagerRow> load_rows(bool include_inactive) override;
    void fill_form(Id id) override;
    void clear_fields() override;
    void fill_copy(Id source_id) override;
    Id create_record(std::optional<Id> parent_id) override;
    void update_record(Id id, std::optional<Id> parent_id, bool active) override;
    void delete_record(Id id) override;
    QStringList field_state() const override;
    QLineEdit* name_field() const override { return name_; }
    void form_loaded() override;

private:
    const Location* find(Id id) const;
    // What the location and its whole branch hold, ordered by location path, then article name.
    std::vector<LocationContentRow> list_contents(Id location_id);
    void reload_contents();

    AuthorizedServices services_;
    std::vector<Location> locations_;
    std::optional<Location> created_;

    QLineEdit* name_;
    QLineEdit* code_;
    QLineEdit* type_;
    QPlainTextEdit* description_;
    QGroupBox* content_group_;
    QTableWidget* content_table_;
    QLabel* content_label_;
};

}  // namespace almacenario
