#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/managers/manager_base.h"

#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace almacenario {

// Categories and subcategories: a searchable tree of the active categories and the form of one.
class CategoryManagerDialog : public ManagerBase {
    Q_OBJECT

public:
    CategoryManagerDialog(AuthorizedServices services, std::optional<Id> initial_id = std::nullopt,
                          QWidget* parent = nullptr);

    QLineEdit* name_edit() const { return name_; }
    QPlainTextEdit* description_edit() const { return description_; }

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
    const Category* find(Id id) const;

    AuthorizedServices services_;
    std::vector<Category> categories_;
    std::optional<Category> created_;

    QLineEdit* name_;
    QPlainTextEdit* description_;
};

}  // namespace almacenario
