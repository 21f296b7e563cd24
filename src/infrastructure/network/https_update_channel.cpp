/*
 * Fetches the update manifest and downloads packages with blocking GETs, each run by run_get in a
 * local event loop. run_get hands arriving bytes to a sink given by the caller and returns a
 * Transfer; throw_on_failure turns its network and HTTP failures into UpdateError. A stop asked
 * for by the caller is not a failure there: download tells the cases apart by its own flags, and
 * fetch_manifest takes it as having read enough. Signatures are checked by a separate call.
 */
#include "infrastructure/network/https_update_channel.h"

#include "application/updates/update_manifest.h"
#include "infrastructure/network/ed25519_signature.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace almacenario {
namespace {

constexpr int MAX_REDIRECTS = 5;
// Milliseconds between two calls of `keep_going`: five a second.
constexpr int POLL_MS = 200;

enum class Outcome { Finished, TimedOut, RedirectRefused, Stopped };

// What happens to the bytes as they arrive: false stops the transfer (`Stopped`).
using Sink = std::function<bool(const QByteArray& chunk, qint64 received, qint64 total)>;

// How a GET ended. `error`, `error_text` and `status` are filled only when the reply ended by
// itself; after an abort they keep their defaults, so `outcome` has to be looked at first.
struct Transfer {
    Outcome outcome = Outcome::Finished;
    QUrl refused_address;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString error_text;
    int status = 0;
};

QString connection_failure(const QString& detail) {
    return QStringLiteral("No se ha podido conectar con el servidor de actualizaciones.\n\n%1").arg(detail);
}

// Refuses a redirect with the message a direct address of the same kind would get.
[[noreturn]] void refuse_redirect(const QUrl& address) {
    if (address.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        throw UpdateError(QStringLiteral("La actualización no usa HTTPS."));
    }
    throw UpdateError(QStringLiteral("El servidor de actualización no está autorizado."));
}

// Returns normally for a good answer and also for `Stopped`, whose reason only the caller knows. A
// 404 is reported by its number, while a 200 whose connection broke midway is reported as a
// connection failure.
void throw_on_failure(const Transfer& transfer) {
    switch (transfer.outcome) {
        case Outcome::TimedOut:
            throw UpdateError(QStringLiteral("El servidor de actualizaciones no ha respondido a tiempo."));
        case Outcome::RedirectRefused:
            refuse_redirect(transfer.refused_address);
        case Outcome::Stopped:
        case Outcome::Finished:
            break;
    }
    if (transfer.outcome != Outcome::Finished) {
        return;
    }
    // A server that answered says why; otherwise the connection itself failed.
    if (transfer.status != 0 && (transfer.status < 200 || transfer.status > 299)) {
        throw UpdateError(QStringLiteral("El servidor de actualizaciones ha respondido con el error %1.")
                              .arg(transfer.status));
    }
    if (transfer.error != QNetworkReply::NoError || transfer.status == 0) {
        throw UpdateError(connection_failure(transfer.error_text));
    }
}

}  // namespace

HttpsUpdateChannel::HttpsUpdateChannel(UpdateEndpoint endpoint)
    : endpoint_(std::move(endpoint)), network_(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
HttpsUpdateChannel::~HttpsUpdateChannel() = default;

namespace {

QNetworkRequest make_request(const UpdateEndpoint& endpoint, const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, endpoint.user_agent);
    // Under this policy Qt holds each redirect until `redirectAllowed` is emitted, which is what
    // lets run_get check the address first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, not put in their place.
    for (const QByteArray& pem : endpoint.extra_ca_certificates_pem) {
        tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    }
    request.setSslConfiguration(tls);
    return request;
}

// How long a GET may wait: `timeout_ms` for the whole transfer, or, `per_wait`, for each wait for
// data (the time-out restarts whenever data arrives or a redirect is followed).
struct Waiting {
    int timeout_ms = 0;
    bool per_wait = false;
    // Asked a few times a second while the transfer runs, data or not; false stops it (`Stopped`).
    // While it is set the user's clicks reach the event loop, so that a progress window's
    // "Cancelar" works even while the server is silent.
    std::function<bool()> keep_going{};
};

// Runs one GET in a local event loop; a redirect is followed only to an HTTPS address on `hosts`.
Transfer run_get(QNetworkAccessManager& network, const UpdateEndpoint& endpoint, const QUrl& url,
                 const QStringList& hosts, const Waiting& waiting, const Sink& sink) {
    const int timeout_ms = waiting.timeout_ms;
    Transfer transfer;
    // The first address passes the same check as a redirect, before any request is sent.
    if (!is_allowed_update_address(url, hosts)) {
        transfer.outcome = Outcome::RedirectRefused;
        transfer.refused_address = url;
        return transfer;
    }
    QNetworkReply* reply = network.get(make_request(endpoint, url));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    qint64 received = 0;
    bool stopping = false;
    // The first reason to stop wins. The flag is set before abort() because aborting can emit
    // signals that come back into these handlers, and a later time-out must not overwrite the
    // outcome.
    const auto stop = [&](Outcome outcome) {
        if (!stopping) {
            stopping = true;
            transfer.outcome = outcome;
            reply->abort();
        }
    };
    QObject::connect(&timer, &QTimer::timeout, reply, [&] { stop(Outcome::TimedOut); });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& next) {
        if (is_allowed_update_address(next, hosts)) {
            if (waiting.per_wait) {
                timer.start(timeout_ms);
            }
            emit reply->redirectAllowed();
        } else {
            transfer.refused_address = next;
            stop(Outcome::RedirectRefused);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (waiting.per_wait) {
            timer.start(timeout_ms);
        }
        if (stopping) {
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            return;  // an error page is not content; `finished` reports the status
        }
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // Without a Content-Length header the total given to the sink is 0, not -1.
        if (!sink(chunk, received, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong())) {
            stop(Outcome::Stopped);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    if (waiting.keep_going) {
        QObject::connect(&poll, &QTimer::timeout, reply, [&] {
            if (!stopping && !waiting.keep_going()) {
                stop(Outcome::Stopped);
            }
        });
        poll.start(POLL_MS);
    }
    timer.start(timeout_ms);
    // If the reply has already finished, its signal is past and nothing would end the loop.
    if (!reply->isFinished()) {
        // Without `keep_going`, user input is held back until the loop ends, so a click cannot
        // start another action in the middle of the request.
        loop.exec(waiting.keep_going ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();
    poll.stop();
    // After an abort the reply only reports its own cancellation, so the outcome set by `stop` is
    // kept instead.
    if (!stopping) {
        transfer.error = reply->error();
        transfer.error_text = reply->errorString();
        transfer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (transfer.error == QNetworkReply::NoError && transfer.status >= 200 && transfer.status <= 299) {
            // Bytes no readyRead handler took are delivered now; the size is known at last, so
            // `received` also serves as the total.
            const QByteArray rest = reply->readAll();
            if (!rest.isEmpty()) {
                received += rest.size();
                if (!sink(rest, received, received)) {
                    transfer.outcome = Outcome::Stopped;
                }
            }
        }
    }
    // The handlers hold references to locals of this function, so they are cut off before it
    // returns; the reply itself is deleted later by the event loop.
    reply->disconnect();
    reply->deleteLater();
    return transfer;
}

}  // namespace

QByteArray HttpsUpdateChannel::fetch_manifest() {
    QByteArray manifest;
    QStringList hosts = endpoint_.allowed_hosts;
    // The manifest's own host is accepted here in addition to the allowed ones; download uses the
    // allowed ones alone.
    hosts << endpoint_.manifest_url.host().toLower();
    const qint64 limit = endpoint_.max_manifest_bytes;
    // Beyond the limit nothing more is read: what was read is the manifest.
    const Transfer transfer =
        run_get(*network_, endpoint_, endpoint_.manifest_url, hosts,
                {.timeout_ms = endpoint_.manifest_timeout_ms}, [&](const QByteArray& chunk, qint64, qint64) {
                    // With a limit of 10, 8 bytes held and a chunk of 5, only 2 bytes are taken;
                    // the size is then 10 and the sink stops the transfer.
                    manifest += chunk.left(limit - manifest.size());
                    return manifest.size() < limit;
                });
    throw_on_failure(transfer);
    return manifest;
}

// Writes each chunk to `destination` as it arrives, so after an exception it may already hold part
// of the package.
void HttpsUpdateChannel::download(const QUrl& url, QIODevice& destination, const DownloadProgress& progress) {
    bool too_large = false;
    bool write_failed = false;
    bool cancelled = false;
    const qint64 limit = endpoint_.max_package_bytes;
    qint64 received_so_far = 0;
    // Stays -1 until the first chunk, so a poll made before that reports 0 bytes of -1.
    qint64 expected = -1;
    // Called both by the poll and after each chunk written; `cancelled` records that the stop came
    // from the user's side.
    const auto keep_going = [&] {
        if (progress && !progress(received_so_far, expected)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    const Waiting waiting{
        .timeout_ms = endpoint_.download_timeout_ms,
        .per_wait = true,
        .keep_going = progress ? std::function<bool()>(keep_going) : std::function<bool()>()};
    const Transfer transfer = run_get(*network_, endpoint_, url, endpoint_.allowed_hosts, waiting,
                                      [&](const QByteArray& chunk, qint64 received, qint64 total) {
                                          received_so_far = received;
                                          expected = total;
                                          // A declared total above the limit is refused at the
                                          // first chunk, before anything is written; counting
                                          // `received` covers a total that is absent or too low. A
                                          // package of exactly the limit passes.
                                          if (received > limit || total > limit) {
                                              too_large = true;
                                              return false;
                                          }
                                          if (destination.write(chunk) != chunk.size()) {
                                              write_failed = true;
                                              return false;
                                          }
                                          return keep_going();
                                      });
    // Network failures come first; a stop gets past this call, and the flags below say which
    // exception it becomes.
    throw_on_failure(transfer);
    if (cancelled) {
        throw UpdateCancelled{};
    }
    if (too_large) {
        throw UpdateError(QStringLiteral("El paquete de actualización es demasiado grande."));
    }
    if (write_failed) {
        throw UpdateError(QStringLiteral("No se ha podido guardar el paquete de actualización."));
    }
}

bool HttpsUpdateChannel::signature_is_valid(const QByteArray& message, const QByteArray& signature) const {
    return ed25519_signature_is_valid(endpoint_.public_key_pem, message, signature);
}

}  // namespace almacenario
