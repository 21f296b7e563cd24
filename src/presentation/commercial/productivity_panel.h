#pragma once

#include "application/authorization/authorized_services.h"
#include "presentation/managers/material_manager_dialog.h"

namespace almacenario {

class MaterialProductivityWidget;

// The commercial panel as the article manager embeds it: tags follow the form's article, a copy keeps
// the source's tags, and the tags are stored after the article itself.
class ProductivityPanel : public MaterialFormPanel {
    Q_OBJECT

public:
    explicit ProductivityPanel(const AuthorizedServices& services, QWidget* parent = nullptr);

    void new_record() override;
    void load_material(const Material& material) override;
    void prepare_copy(const Material& source) override;
    bool has_unsaved_changes() const override;
    Material persist_after_save(const Material& material) override;

    MaterialProductivityWidget* widget() const { return widget_; }

private:
    MaterialProductivityWidget* widget_ = nullptr;
    QString stored_tags_;
};

// Puts the commercial panel into the article manager.
void install_productivity_panel(MaterialManagerDialog& manager, const AuthorizedServices& services);

}  // namespace almacenario
