#pragma once

#include "application/commercial/commercial_api.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace almacenario {

// The record form of a supplier, for a list-and-form window: it loads a supplier, starts a new one,
// prepares a copy, tells whether two states differ and saves what it shows.
class SupplierForm : public QWidget {
    Q_OBJECT

public:
    explicit SupplierForm(QWidget* parent = nullptr);

    void load(const Supplier& supplier);
    // A new supplier: empty fields, active, focus on the name.
    void clear();
    // A new supplier filled from `source`, named apart from every one of `existing_names`, active;
    // the name is focused and selected.
    void copy(const Supplier& source, const QStringList& existing_names);

    // What the form shows, to compare with an earlier state.
    SupplierFields state() const;
    static bool same(const SupplierFields& a, const SupplierFields& b);

    // Saves the form (creating the supplier when it has no id yet) and returns the stored id. An error
    // propagates and leaves the form as typed.
    Id save(CommercialApi& service);

    std::optional<Id> current_id() const { return current_id_; }

    QLineEdit* name_field() const { return name_; }
    QLineEdit* contact_field() const { return contact_; }
    QLineEdit* phone_field() const { return phone_; }
    QLineEdit* email_field() const { return email_; }
    QLineEdit* website_field() const { return website_; }
    QPlainTextEdit* address_field() const { return address_; }
    QPlainTextEdit* notes_field() const { return notes_; }
    QCheckBox* active_field() const { return active_; }

private:
    void show_fields(const Supplier& supplier);

    std::optional<Id> current_id_;
    QLineEdit* name_ = nullptr;
    QLineEdit* contact_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* website_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QCheckBox* active_ = nullptr;
};

// The question asked before a supplier is deleted for good.
QString supplier_delete_question(const QString& name);

}  // namespace almacenario
