#pragma once

#include "application/authorization/authorized_services.h"

#include <initializer_list>
#include <string_view>

class QPushButton;

namespace almacenario {

class RecordEditorDialog;

// A button of a manager and the service operation it ends in.
struct ActionRight {
    QPushButton* button;
    std::string_view operation;
};

// Keeps each button whose operation the session may not call disabled, its tool tip naming the missing
// right. The rights come from the same table as the proxy's, so the window never offers what the proxy
// would refuse.
void restrict_to_rights(RecordEditorDialog& dialog, const AuthorizedServices& services,
                        std::string_view service, std::initializer_list<ActionRight> actions);

}  // namespace almacenario
