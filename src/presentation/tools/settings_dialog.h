#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSettings;
class QSpinBox;

namespace almacenario {

// The user's preferences, read from and written to the settings store through the typed settings
// table. A stored value the table does not accept shows as the setting's default.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    // Writes every row to the store, flushes it and accepts.
    void save();

    QComboBox* language() const { return language_; }
    QComboBox* theme() const { return theme_; }
    QComboBox* currency() const { return currency_; }
    QSpinBox* decimals() const { return decimals_; }
    QDoubleSpinBox* default_vat() const { return default_vat_; }
    QComboBox* backup_frequency() const { return backup_frequency_; }
    QSpinBox* backup_retention() const { return backup_retention_; }
    QComboBox* label_size() const { return label_size_; }
    QComboBox* label_mode() const { return label_mode_; }
    QCheckBox* check_updates() const { return check_updates_; }

private:
    void load(const QSettings& settings);

    QComboBox* language_ = nullptr;
    QComboBox* theme_ = nullptr;
    QComboBox* currency_ = nullptr;
    QSpinBox* decimals_ = nullptr;
    QDoubleSpinBox* default_vat_ = nullptr;
    QComboBox* backup_frequency_ = nullptr;
    QSpinBox* backup_retention_ = nullptr;
    QComboBox* label_size_ = nullptr;
    QComboBox* label_mode_ = nullptr;
    QCheckBox* check_updates_ = nullptr;
};

}  // namespace almacenario
