#pragma once

#include "application/maintenance/maintenance_api.h"

namespace almacenario::testing {

// A maintenance service that does nothing and writes nothing: a test double overrides the calls
// it is about.
class MaintenanceStub : public MaintenanceApi {
public:
    QString create_backup(const std::optional<QString>&, const ProgressCallback&) override { return {}; }
    void verify_backup(const QString&, const ProgressCallback&) override {}
    QString restore_backup(const QString&, const ProgressCallback&) override { return {}; }
    QString export_xlsx(const std::optional<QString>&, const ProgressCallback&) override { return {}; }
    QString export_materials_csv(const std::optional<QString>&, const ProgressCallback&) override {
        return {};
    }
    QString export_purchase_list(const std::optional<QString>&,
                                 const std::vector<ReplenishmentRow>&) override {
        return {};
    }
};

}  // namespace almacenario::testing
