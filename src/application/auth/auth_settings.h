#pragma once

#include <QString>

namespace almacenario {

// The initial password of the bootstrap administrator account. It is fixed when the program is
// built (define ALMACENARIO_BOOTSTRAP_ADMIN_PASSWORD as a string literal to change it; the shipped
// value is used otherwise) and is deliberately not read from the environment or the settings, so
// nothing outside the build can choose the password of a newly created administrator.
// The account creation and the first-start dialog both read it here. Never log or show it.
QString bootstrap_admin_password();

}  // namespace almacenario
