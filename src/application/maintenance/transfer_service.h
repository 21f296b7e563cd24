#pragma once

#include "application/maintenance/transfer_api.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace almacenario {

class MaintenanceApi;

// The manifest's time: local, ISO 8601 without zone, with microseconds only when not zero.
QString transfer_time_stamp(const QDateTime& when);

class TransferService final : public TransferApi {
public:
    using Clock = std::function<QDateTime()>;

    // `maintenance` is the unwrapped maintenance service: the permission proxy of this service
    // checks the right to back up and restore before any call arrives here.
    TransferService(std::shared_ptr<MaintenanceApi> maintenance,
                    std::shared_ptr<TransferPackagePort> packages, QString backups_folder,
                    QString application_version, Clock clock = &QDateTime::currentDateTime);

    QString export_package(const QString& destination, const TransferSettings& settings,
                           const ProgressCallback& progress = {}) override;
    TransferImport import_package(const QString& source, const ProgressCallback& progress = {}) override;

private:
    std::shared_ptr<MaintenanceApi> maintenance_;
    std::shared_ptr<TransferPackagePort> packages_;
    QString backups_folder_;
    QString application_version_;
    Clock clock_;
};

}  // namespace almacenario
