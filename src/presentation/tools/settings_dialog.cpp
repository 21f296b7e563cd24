/*
 * Edits the program's preferences in a form: load copies the stored settings into the widgets and
 * save writes them back. Each choice box shows a readable text and carries a separate code as item
 * data, and it is the code that is stored and looked up again. The constructor builds all widgets
 * before it calls load. Nothing is written until Save is pressed, so Cancel simply closes the
 * window.
 */
#include "presentation/tools/settings_dialog.h"

#include "app/settings.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/i18n/language_switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

namespace almacenario {
namespace {

using Choices = std::initializer_list<std::pair<const char*, const char*>>;

// The visible text is decoded as UTF-8 because it holds accents and currency signs; the codes are
// plain ASCII, for which Latin-1 is enough.
QComboBox* choice_box(QWidget* parent, Choices choices) {
    auto* box = new QComboBox(parent);
    for (const auto& [text, value] : choices) {
        box->addItem(QString::fromUtf8(text), QString::fromLatin1(value));
    }
    return box;
}

// Gives an empty icon when there is no picture for the code, so a language without a flag is still
// listed by its name.
QIcon flag_icon(const QString& code) {
    const QImage image(QStringLiteral(":/flags/%1.png").arg(code), "PNG");
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The entry holding `value`, or the first entry when the value is not among them.
void select_value(QComboBox* box, const QVariant& value) {
    // findData gives -1 for an unknown value, and max(0, -1) picks entry 0. The box therefore
    // always holds a real code, and a later save stores that first entry in place of the unknown
    // value.
    box->setCurrentIndex(std::max(0, box->findData(value.toString())));
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Configuración"));
    setModal(true);
    setMinimumWidth(560);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    language_ = new QComboBox(this);
    language_->setIconSize(QSize(24, 16));
    // The language code serves twice: it names the flag picture and it is the value stored in the
    // settings.
    for (const InterfaceLanguage& entry : interface_languages()) {
        language_->addItem(flag_icon(entry.code), entry.native_name, entry.code);
    }
    theme_ = choice_box(this, {{"Oscuro", "oscuro"}, {"Claro", "claro"}});
    currency_ = choice_box(this, {{"Euro (€)", "EUR"}, {"Dólar ($)", "USD"}, {"Libra (£)", "GBP"}});
    decimals_ = new QSpinBox(this);
    decimals_->setRange(0, 4);
    default_vat_ = new QDoubleSpinBox(this);
    default_vat_->setRange(0.0, 100.0);
    default_vat_->setDecimals(2);
    default_vat_->setSuffix(QStringLiteral(" %"));
    backup_frequency_ =
        choice_box(this, {{"Desactivadas", "off"}, {"Diarias", "daily"}, {"Semanales", "weekly"}});
    backup_retention_ = new QSpinBox(this);
    backup_retention_->setRange(1, 100);
    // The size and code mode values are the same ones the label centre offers; a code changed here
    // has to be changed there and in the export that receives it.
    label_size_ = choice_box(this, {{"Pequeña", "small"}, {"Mediana", "medium"}, {"Grande", "large"}});
    label_mode_ = choice_box(
        this, {{"QR + código de barras", "both"}, {"Solo QR", "qr"}, {"Solo código de barras", "barcode"}});
    check_updates_ = new QCheckBox(QStringLiteral("Buscar actualizaciones al iniciar"), this);

    form->addRow(QStringLiteral("Idioma"), language_);
    form->addRow(QStringLiteral("Tema"), theme_);
    form->addRow(QStringLiteral("Moneda"), currency_);
    form->addRow(QStringLiteral("Decimales"), decimals_);
    form->addRow(QStringLiteral("IVA predeterminado"), default_vat_);
    form->addRow(QStringLiteral("Copias automáticas"), backup_frequency_);
    form->addRow(QStringLiteral("Copias a conservar"), backup_retention_);
    form->addRow(QStringLiteral("Etiquetas"), label_size_);
    form->addRow(QStringLiteral("Código en etiqueta"), label_mode_);
    form->addRow(QStringLiteral("Actualizaciones"), check_updates_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    // save runs under report_errors, and closing the window is its last step. If a write throws,
    // the error is shown and the form stays open with the user's entries.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { report_errors(this, [this] { save(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    load(*open_settings());
}

// Expects every widget to exist. Numbers outside a box's range are moved to the nearest limit by
// Qt: stored decimals of 7 show as 4, and a retention of 0 shows as 1. Text that is not a number
// converts to 0 before that limit applies.
void SettingsDialog::load(const QSettings& settings) {
    select_value(language_, read_setting(settings, Setting::UiLanguage));
    select_value(theme_, read_setting(settings, Setting::UiTheme));
    select_value(currency_, read_setting(settings, Setting::GeneralCurrency));
    decimals_->setValue(read_setting(settings, Setting::GeneralDecimals).toInt());
    default_vat_->setValue(read_setting(settings, Setting::GeneralDefaultVat).toString().toDouble());
    select_value(backup_frequency_, read_setting(settings, Setting::BackupFrequency));
    backup_retention_->setValue(read_setting(settings, Setting::BackupRetention).toInt());
    select_value(label_size_, read_setting(settings, Setting::LabelsSize));
    select_value(label_mode_, read_setting(settings, Setting::LabelsMode));
    check_updates_->setChecked(read_setting(settings, Setting::UpdatesCheckOnStart).toBool());
}

// Must write the same settings that load reads; a new field needs a line in both, or it would be
// shown without being kept.
void SettingsDialog::save() {
    auto settings = open_settings();
    write_setting(*settings, Setting::UiLanguage, language_->currentData());
    write_setting(*settings, Setting::UiTheme, theme_->currentData());
    write_setting(*settings, Setting::GeneralCurrency, currency_->currentData());
    write_setting(*settings, Setting::GeneralDecimals, decimals_->value());
    // Always written with a point and two decimals, as many as the box allows: 21 becomes "21.00"
    // and 5.5 becomes "5.50".
    write_setting(*settings, Setting::GeneralDefaultVat, QString::number(default_vat_->value(), 'f', 2));
    write_setting(*settings, Setting::BackupFrequency, backup_frequency_->currentData());
    write_setting(*settings, Setting::BackupRetention, backup_retention_->value());
    write_setting(*settings, Setting::LabelsSize, label_size_->currentData());
    write_setting(*settings, Setting::LabelsMode, label_mode_->currentData());
    write_setting(*settings, Setting::UpdatesCheckOnStart, check_updates_->isChecked());
    // Pushes the values to storage before the window closes, so that code which opens the settings
    // after the dialog is accepted finds the new ones.
    settings->sync();
    accept();
}

}  // namespace almacenario
