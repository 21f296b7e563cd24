/*
 * Supplies the built-in settings of the update check and builds the channel that applies them. The
 * two steps are separate: the channel factory takes whatever endpoint it is given, so other limits
 * or hosts can be passed without touching the shipped values.
 */
#include "app/update_endpoint.h"

#include "app/constants.h"
#include "application/updates/update_manifest.h"
#include "infrastructure/network/https_update_channel.h"

namespace almacenario {

QString update_user_agent() {
    return QStringLiteral("Kestrova-Almacenario/") + PACKAGE_VERSION;
}

UpdateEndpoint shipped_update_endpoint() {
    // Designated initialisers must follow the declaration order of UpdateEndpoint. The package
    // limit comes to 536,870,912 bytes; the LL suffix makes the product 64-bit, so a raised limit
    // such as 4096 MiB would not overflow int.
    return {.manifest_url = QUrl(UPDATE_MANIFEST_URL),
            .allowed_hosts = ALLOWED_UPDATE_HOSTS,
            .public_key_pem = UPDATE_PUBLIC_KEY_PEM,
            .manifest_timeout_ms = 6000,
            .download_timeout_ms = 30000,
            .max_manifest_bytes = UPDATE_MANIFEST_MAX_BYTES,
            .max_package_bytes = 512LL * 1024 * 1024,
            .extra_ca_certificates_pem = {},
            .user_agent = update_user_agent()};
}

std::shared_ptr<UpdateChannel> make_update_channel(const UpdateEndpoint& endpoint) {
    return std::make_shared<HttpsUpdateChannel>(endpoint);
}

}  // namespace almacenario
