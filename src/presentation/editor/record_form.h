#pragma once

#include "domain/records.h"

#include <QVariantList>
#include <QWidget>
#include <optional>

namespace almacenario {

// The form of one record kind inside a RecordEditorDialog: a plain widget with the record's fields, its
// own labels (an "Activa" or "Activo" box included) and the service calls that store it. The frame
// decides when each of these runs; the form never asks the user about unsaved changes. Failures are
// thrown and shown by the frame. The frame gives the form the focus when a new record or a copy
// starts, so a form sets its first field as its focus proxy.
class RecordForm : public QWidget {
public:
    using QWidget::QWidget;

    // Shows the stored record `id`; false when the form does not know it.
    virtual bool load(Id id) = 0;
    // Empties the fields for a new record.
    virtual void clear() = 0;
    // Prefills a new, unsaved record from the record `source_id`.
    virtual void copy_from(Id source_id) = 0;
    // What the user can edit, compared with an earlier state to tell unsaved changes.
    virtual QVariantList state() const = 0;
    // Edits kept apart from the state and not stored yet (what its pages hold).
    virtual bool has_pending_changes() const { return false; }
    // Stores the form as the record `id`, or as a new record when there is none (with every field,
    // the active flag included, in one write), and returns its id. None when the form refused to save
    // and has told the user why; nothing is stored then.
    virtual std::optional<Id> save(std::optional<Id> id) = 0;
    // Stores what belongs to the record just saved but is kept apart from it (a photo, tags). The record
    // itself stays stored when this fails.
    virtual void save_pages(Id /*id*/) {}
};

}  // namespace almacenario
