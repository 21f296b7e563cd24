#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/managers/manager_base.h"

#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace almacenario {

// Units of measure: a searchable table of the units (the inactive ones on request) and the form of one.
class UnitManagerDialog : public ManagerBase {
    Q_OBJECT

public:
    UnitManagerDialog(AuthorizedServices services, std::optional<Id> initial_id = std::nullopt,
                      QWidget* parent = nullptr);

    QLineEdit* name_edit() const { return name_; }
    QLineEdit* symbol_edit() const { return symbol_; }
    QCheckBox* decimals_check() const { return decimals_; }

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

private:
    const Unit* find(Id id) const;

    AuthorizedServices services_;
    std::vector<Unit> units_;
    std::optional<Unit> created_;

    QLineEdit* name_;
    QLineEdit* symbol_;
    QCheckBox* decimals_;
};

}  // namespace almacenario
