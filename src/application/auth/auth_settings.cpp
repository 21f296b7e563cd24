/*
 * Supplies the bootstrap password as a QString, decoding the build's literal or this fallback as
 * UTF-8.
 */
#include "application/auth/auth_settings.h"

#ifndef ALMACENARIO_BOOTSTRAP_ADMIN_PASSWORD
#define ALMACENARIO_BOOTSTRAP_ADMIN_PASSWORD "907381"
#endif

namespace almacenario {

QString bootstrap_admin_password() {
    return QString::fromUtf8(ALMACENARIO_BOOTSTRAP_ADMIN_PASSWORD);
}

}  // namespace almacenario
