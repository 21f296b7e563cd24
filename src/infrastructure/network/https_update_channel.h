#pragma once

#include "application/updates/update_channel.h"

#include <memory>

class QNetworkAccessManager;

namespace almacenario {

// The update channel over HTTPS with Qt Network. Each request waits in a local event loop, so it
// must run in a thread with an event loop (the interface's). Every redirect is checked before it
// is followed: it must stay HTTPS on the manifest's host or an allowed host.
class HttpsUpdateChannel final : public UpdateChannel {
public:
    explicit HttpsUpdateChannel(UpdateEndpoint endpoint);
    ~HttpsUpdateChannel() override;

    QByteArray fetch_manifest() override;
    void download(const QUrl& url, QIODevice& destination, const DownloadProgress& progress) override;
    bool signature_is_valid(const QByteArray& message, const QByteArray& signature) const override;

private:
    UpdateEndpoint endpoint_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace almacenario
