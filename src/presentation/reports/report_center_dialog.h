#pragma once

#include "app/app_paths.h"
#include "application/authorization/authorized_services.h"
#include "application/reports/report_records.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace almacenario {

class TextTableModel;

// The read-only reporting window: current stock, movements of a period and the commercial summary,
// each with its filters, a one-line summary, a table and CSV/PDF export of the last refreshed report.
class ReportCenterDialog : public QDialog {
    Q_OBJECT

public:
    enum class Tab { Stock = 0, Movements = 1, Commercial = 2 };
    enum class Format { Csv, Pdf };

    // ValidationError "El servicio de informes no está disponible." without a report service.
    ReportCenterDialog(const AuthorizedServices& services, AppPaths paths, QWidget* parent = nullptr);

    // Reads the tab's report with its current filters; a refused filter is shown as a warning and
    // the tab keeps what it showed. True when the tab holds a fresh report.
    bool refresh(Tab tab);
    // Whether the tab holds a report from an earlier refresh.
    bool has_report(Tab tab) const;

    // Writes the tab's last report to `destination` (refreshing first when it has none) and returns
    // the path written; a failure is shown and gives nothing.
    std::optional<QString> export_report(Tab tab, Format format, const QString& destination);

    // The header texts and rows of a tab's last report; `translated` gives the texts of exports.
    QStringList headers(Tab tab, bool translated) const;
    std::vector<QStringList> rows(Tab tab, bool translated) const;
    // The Spanish summary line of a tab.
    const QString& summary(Tab tab) const;

    QTabWidget* tabs() const { return tabs_; }
    QTableView* table(Tab tab) const;
    QLabel* summary_label(Tab tab) const;
    QPushButton* export_button(Tab tab, Format format) const;
    QLineEdit* stock_search() const { return stock_search_; }
    QComboBox* stock_status() const { return stock_status_; }
    QLineEdit* movement_search() const { return movement_search_; }
    QComboBox* movement_type() const { return movement_type_; }
    QCheckBox* movement_all_history() const { return movement_all_history_; }
    QDateEdit* movement_from() const { return movement_from_; }
    QDateEdit* movement_to() const { return movement_to_; }
    QLineEdit* commercial_search() const { return commercial_search_; }
    QComboBox* commercial_type() const { return commercial_type_; }
    QCheckBox* commercial_all_history() const { return commercial_all_history_; }
    QDateEdit* commercial_from() const { return commercial_from_; }
    QDateEdit* commercial_to() const { return commercial_to_; }

private:
    struct TabWidgets {
        QTableView* table = nullptr;
        TextTableModel* model = nullptr;
        QLabel* summary = nullptr;
        QPushButton* csv = nullptr;
        QPushButton* pdf = nullptr;
        QString summary_text;
    };

    QWidget* build_stock_tab();
    QWidget* build_movements_tab();
    QWidget* build_commercial_tab();
    QWidget* finish_tab(Tab tab, QLayout* filters, const QStringList& headers);
    void show_report(Tab tab);
    void set_summary(Tab tab, const QString& text);
    void ask_and_export(Tab tab, Format format);
    TabWidgets& widgets(Tab tab) { return tabs_state_[static_cast<std::size_t>(tab)]; }
    const TabWidgets& widgets(Tab tab) const { return tabs_state_[static_cast<std::size_t>(tab)]; }

    AuthorizedServices services_;
    AppPaths paths_;
    std::array<TabWidgets, 3> tabs_state_{};
    std::optional<InventoryReport> stock_report_;
    std::optional<MovementReport> movement_report_;
    std::optional<CommercialReport> commercial_report_;
    QString currency_;

    QTabWidget* tabs_ = nullptr;
    QLineEdit* stock_search_ = nullptr;
    QComboBox* stock_category_ = nullptr;
    QComboBox* stock_location_ = nullptr;
    QComboBox* stock_status_ = nullptr;
    QLineEdit* movement_search_ = nullptr;
    QComboBox* movement_type_ = nullptr;
    QCheckBox* movement_all_history_ = nullptr;
    QDateEdit* movement_from_ = nullptr;
    QDateEdit* movement_to_ = nullptr;
    QLineEdit* commercial_search_ = nullptr;
    QComboBox* commercial_type_ = nullptr;
    QCheckBox* commercial_all_history_ = nullptr;
    QDateEdit* commercial_from_ = nullptr;
    QDateEdit* commercial_to_ = nullptr;
};

}  // namespace almacenario
