#pragma once

#include "app/app_paths.h"
#include "application/authorization/authorized_services.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTableView;

namespace almacenario {

class IdTextTableModel;

// Label sheets for any selection of articles (three sizes, three code choices) or of locations.
class LabelCenterDialog : public QDialog {
    Q_OBJECT

public:
    enum class Subject { Materials = 0, Locations = 1 };

    LabelCenterDialog(const AuthorizedServices& services, AppPaths paths, QWidget* parent = nullptr);

    Subject subject() const;
    // Refills the table with the active articles or locations; a failure is shown and empties it.
    void refresh();
    // Selects every row in one range, however many there are.
    void select_all();
    // The ids of the selected rows, each once, in table order.
    std::vector<Id> selected_ids() const;
    // Writes the sheet of the selected rows to `destination` (".pdf" appended when missing) and says
    // so. Without a selection it warns and writes nothing; a failure is shown. Returns the path.
    std::optional<QString> generate_pdf(const QString& destination);

    QComboBox* subject_box() const { return subject_; }
    QComboBox* size_box() const { return size_; }
    QComboBox* code_box() const { return code_mode_; }
    QSpinBox* copies_box() const { return copies_; }
    QCheckBox* location_check() const { return include_location_; }
    QTableView* table() const { return table_; }
    IdTextTableModel* model() const { return model_; }
    QPushButton* generate_button() const { return generate_button_; }
    QPushButton* select_all_button() const { return select_all_button_; }

private:
    bool warn_without_selection();
    void ask_and_generate();
    void update_options();

    AuthorizedServices services_;
    AppPaths paths_;
    QComboBox* subject_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* code_mode_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QCheckBox* include_location_ = nullptr;
    IdTextTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* select_all_button_ = nullptr;
    QPushButton* generate_button_ = nullptr;
};

}  // namespace almacenario
