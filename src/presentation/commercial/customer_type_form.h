#pragma once

#include "application/commercial/commercial_api.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace almacenario {

// What the customer type form shows, exactly (the discount in basis points).
struct CustomerTypeFormState {
    QString name{};
    QString tariff_code{};
    std::int64_t discount_basis_points = 0;
    bool active = true;

    bool operator==(const CustomerTypeFormState&) const = default;
};

// The record form of a customer type with its tariff and discount, for a list-and-form window.
class CustomerTypeForm : public QWidget {
    Q_OBJECT

public:
    explicit CustomerTypeForm(QWidget* parent = nullptr);

    void load(const CustomerType& type);
    // A new type: empty name, "Particular", 0 %, active; focus on the name.
    void clear();
    // A new type filled from `source`, named apart from `existing_names`, active; name focused and selected.
    void copy(const CustomerType& source, const QStringList& existing_names);

    CustomerTypeFormState state() const;
    // Saves the form (creating the type when it has no id yet) and returns the stored id.
    Id save(CommercialApi& service);

    std::optional<Id> current_id() const { return current_id_; }

    QLineEdit* name_field() const { return name_; }
    QComboBox* tariff_field() const { return tariff_; }
    QDoubleSpinBox* discount_field() const { return discount_; }
    QCheckBox* active_field() const { return active_; }

private:
    void show_fields(const QString& name, const QString& tariff_code, const Percent& discount, bool active);

    std::optional<Id> current_id_;
    QLineEdit* name_ = nullptr;
    QComboBox* tariff_ = nullptr;
    QDoubleSpinBox* discount_ = nullptr;
    QCheckBox* active_ = nullptr;
};

// The question asked before a customer type is deleted for good.
QString customer_type_delete_question(const QString& name);

}  // namespace almacenario
