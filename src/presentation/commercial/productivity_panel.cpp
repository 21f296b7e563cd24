/*
 * Adapts the commercial widget to the article form and tracks unsaved tags. stored_tags_ is the
 * baseline taken at each load, and has_unsaved_changes compares the field with it.
 */
#include "presentation/commercial/productivity_panel.h"

#include "presentation/commercial/material_productivity_widget.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace almacenario {

ProductivityPanel::ProductivityPanel(const AuthorizedServices& services, QWidget* parent)
    : MaterialFormPanel(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    widget_ = new MaterialProductivityWidget(services, this);
    layout->addWidget(widget_);
}

void ProductivityPanel::new_record() {
    widget_->new_record();
    stored_tags_.clear();
}

void ProductivityPanel::load_material(const Material& material) {
    widget_->load_material(material);
    // The baseline is read from the field after loading, so it matches what the user sees.
    stored_tags_ = widget_->tags_field()->text();
}

void ProductivityPanel::prepare_copy(const Material& source) {
    widget_->load_material(source);
    const QString tags = widget_->tags_field()->text();
    // new_record clears the tags, so they are read before it and put back after it. The empty
    // baseline makes copied tags count as unsaved.
    widget_->new_record();
    widget_->tags_field()->setText(tags);
    stored_tags_.clear();
}

bool ProductivityPanel::has_unsaved_changes() const {
    return widget_->tags_field()->text().trimmed() != stored_tags_.trimmed();
}

Material ProductivityPanel::persist_after_save(const Material& material) {
    widget_->persist_after_save(material);
    // Loading again renews the baseline. If storing throws, this is skipped and the tags still
    // count as unsaved.
    load_material(material);
    return material;
}

void install_productivity_panel(MaterialManagerDialog& manager, const AuthorizedServices& services) {
    manager.install_panel(MaterialManagerDialog::PanelSlot::Productivity, new ProductivityPanel(services));
}

}  // namespace almacenario
