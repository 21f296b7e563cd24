/*
 * Guards an import that runs in two steps: preview is open to every bound session, while execute,
 * which takes a preview as its input, needs PERM_ARTICLES_MANAGE, as does create_template.
 */
#include "application/authorization/authorized_material_import_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedMaterialImportService::AuthorizedMaterialImportService(std::shared_ptr<MaterialImportApi> service,
                                                                 AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_IMPORTING) {
    if (!service_) {
        throw std::invalid_argument("AuthorizedMaterialImportService needs a service");
    }
}

MaterialImportPreview AuthorizedMaterialImportService::preview(const QString& source,
                                                               const ProgressCallback& progress) {
    guard_.check("preview");
    return service_->preview(source, progress);
}

MaterialImportResult AuthorizedMaterialImportService::execute(const MaterialImportPreview& preview,
                                                              const ProgressCallback& progress) {
    // Holding a preview proves no right, because preview needs none; a session can obtain one and
    // still be refused here, before anything is forwarded.
    guard_.check("execute");
    return service_->execute(preview, progress);
}

QString AuthorizedMaterialImportService::create_template(const QString& destination) {
    guard_.check("create_template");
    return service_->create_template(destination);
}

}  // namespace almacenario
