#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"

#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace almacenario {

// Asks for the copies and a PDF file name, writes the label sheet and says where it is. Cancelling
// either question ends silently; failures are shown in the error box. Returns the written path.
// std::invalid_argument with the Spanish message when the services carry no operations service.
std::optional<QString> export_material_labels_interactive(QWidget* parent, const AuthorizedServices& services,
                                                          const std::vector<Id>& material_ids);
std::optional<QString> export_location_labels_interactive(QWidget* parent, const AuthorizedServices& services,
                                                          const std::vector<Id>& location_ids);

// The chosen file name with ".pdf" appended unless it already ends so (in any case).
QString with_pdf_suffix(const QString& path);

}  // namespace almacenario
