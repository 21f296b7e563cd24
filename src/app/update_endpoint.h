#pragma once

#include "application/updates/update_channel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace almacenario {

// The maker's update server. Built into the program on purpose: a settings file may come from
// another machine, and must not be able to say where updates come from or whose signature counts.
inline const QString UPDATE_MANIFEST_URL =
    QStringLiteral("https://updates.kestrova.com/almacenario/manifest.json");
inline const QStringList ALLOWED_UPDATE_HOSTS = {QStringLiteral("updates.kestrova.com"),
                                                 QStringLiteral("downloads.kestrova.com")};
// The public half of the key the maker signs update manifests with (scripts/sign-update-manifest.sh).
inline const QByteArray UPDATE_PUBLIC_KEY_PEM = QByteArrayLiteral(
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAwP8KEStI5A6ArdiDjJhhTNvJtpFWla+wJJyecbcKu5w=\n"
    "-----END PUBLIC KEY-----\n");

// "Kestrova-Almacenario/<version>", sent with every update request.
QString update_user_agent();

// The shipped endpoint: the constants above with the time-outs and size limits of the check.
UpdateEndpoint shipped_update_endpoint();

// The HTTPS channel to `endpoint`.
std::shared_ptr<UpdateChannel> make_update_channel(const UpdateEndpoint& endpoint);

}  // namespace almacenario
