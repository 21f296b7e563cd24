#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/page.h"

#include <optional>

class QComboBox;
class QTableView;

namespace almacenario {

class MaterialChoiceModel;
class MovementTableModel;

// The movements page: the newest movements of one article or of the whole ledger.
class MovementsPage : public Page {
    Q_OBJECT

public:
    static constexpr int MOVEMENT_LIMIT = 1000;

    explicit MovementsPage(const AuthorizedServices& services, QWidget* parent = nullptr);
    ~MovementsPage() override;

    // Reloads the article filter (inactive articles included), keeping the chosen article, then the table.
    void refresh() override;
    void refresh_table();

    // The article chosen in the filter; none for "Todos los artículos".
    std::optional<Id> selected_material_id() const;
    // Chooses an article in the filter (none for all), which reloads the table.
    void select_material(std::optional<Id> material_id);

    QComboBox* material_filter() const { return material_filter_; }
    QTableView* table() const { return table_; }
    MovementTableModel* model() const { return model_; }

private:
    AuthorizedServices services_;
    QComboBox* material_filter_ = nullptr;
    MaterialChoiceModel* choices_ = nullptr;
    QTableView* table_ = nullptr;
    MovementTableModel* model_ = nullptr;
};

}  // namespace almacenario
