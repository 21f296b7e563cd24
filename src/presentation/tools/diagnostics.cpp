/*
 * Builds the text of the diagnostic report and the contents of the support archive, without
 * showing or saving either. The caller runs test_backup_line first, or takes a fixed text instead,
 * and hands that line to diagnostic_report. The finished report then goes to
 * support_archive_entries, which puts the settings and the logs next to it. Problems with the
 * volume, the test backup or a log file become a line of text or a skipped entry, so that a
 * damaged installation can still be described.
 */
#include "presentation/tools/diagnostics.h"

#include "app/constants.h"
#include "app/logging.h"
#include "app/settings.h"
#include "application/maintenance/maintenance_api.h"
#include "presentation/formatting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// The length is given because the header ends in a NUL byte: 15 characters plus that byte make 16.
// Built from the literal alone, the array would stop before the NUL.
const QByteArray SQLITE_HEADER("SQLite format 3\0", 16);

QString yes_no(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The volume is checked before its figure is used, since Qt reports -1 bytes for a volume it
// cannot read. The division drops the remainder: 5,000,000 bytes free are shown as 4 MB.
QString free_space_line(const QString& root) {
    const QStorageInfo storage(root);
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0) {
        return QStringLiteral("Espacio libre: ERROR no se puede leer el volumen de %1")
            .arg(QDir::toNativeSeparators(root));
    }
    return QStringLiteral("Espacio libre: %1 MB").arg(storage.bytesAvailable() / 1048576);
}

// Gives an empty string when the setting is missing or does not parse as an ISO date.
// diagnostic_report relies on that to write "ninguna" or "ninguno" instead.
QString shown_time(const QVariant& stored) {
    const QDateTime when = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// Looks for the words anywhere in the key, in any case, so "Mail/SmtpPassword" matches. The key
// includes its group path, so a group whose name holds one of the words hides all its keys. The
// value is not examined.
bool secret_key(const QString& key) {
    const QString lower = key.toLower();
    return lower.contains(QStringLiteral("password")) || lower.contains(QStringLiteral("token")) ||
           lower.contains(QStringLiteral("secret"));
}

// Qt indents by four spaces; the archive's settings file is indented by two.
QByteArray two_space_json(const QJsonObject& object) {
    // Halving the leading spaces cannot alter a value, because JSON escapes line breaks inside
    // strings and each line therefore starts with real indentation.
    const QList<QByteArray> lines = QJsonDocument(object).toJson(QJsonDocument::Indented).split('\n');
    QByteArray out;
    for (const QByteArray& line : lines) {
        qsizetype spaces = 0;
        while (spaces < line.size() && line[spaces] == ' ') {
            ++spaces;
        }
        // A line indented by 8 spaces comes out with 4; the text after the indentation is copied
        // as it is.
        out += QByteArray(spaces / 2, ' ') + line.mid(spaces) + '\n';
    }
    // The split leaves an empty piece after the last line break, which would add a blank line;
    // trimming and adding one break ends the text with exactly one.
    return out.trimmed() + '\n';
}

// Compares the first 16 bytes, so a file shorter than that is no match. A file that cannot be
// opened gives false too, and the caller then skips it when its own open fails.
bool is_database_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(SQLITE_HEADER.size()) == SQLITE_HEADER;
}

}  // namespace

QString test_backup_line(MaintenanceApi& maintenance) {
    const QString prefix = QStringLiteral("Backup SQLite de prueba: ");
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("almacenario_diag_XXXXXX")));
    if (!folder.isValid()) {
        return prefix + QStringLiteral("ERROR ") + folder.errorString();
    }
    QString line;
    // No exception from the backup leaves this function: the reason becomes part of the line, so
    // the caller can always print a result.
    try {
        maintenance.create_backup(folder.filePath(QStringLiteral("probe.db")));
        line = prefix + QStringLiteral("OK");
    } catch (const std::exception& error) {
        line = prefix + QStringLiteral("ERROR ") + QString::fromUtf8(error.what());
    } catch (...) {
        line = prefix + QStringLiteral("ERROR Se ha producido un error inesperado.");
    }
    folder.remove();
    return line;
}

// Reads the state of the disk and the settings at the moment of the call; only the backup line
// comes from outside, because producing it is slow.
QString diagnostic_report(const AppPaths& paths, const QSettings& settings, const QString& test_backup) {
    QStringList lines;
    lines << QStringLiteral("Almacenario: ") + PACKAGE_VERSION;
    lines << QStringLiteral("Sistema: %1 %2 (%3 %4)")
                 .arg(QSysInfo::productType(), QSysInfo::productVersion(), QSysInfo::kernelType(),
                      QSysInfo::kernelVersion());
    lines << QStringLiteral("Arquitectura: ") + QSysInfo::currentCpuArchitecture();
    lines << QStringLiteral("Ejecutable congelado: ") + yes_no(RUNS_PACKAGED);
    lines << QStringLiteral("Modo portable: ") + yes_no(portable_mode());
    lines << QStringLiteral("Ruta de datos: ") + QDir::toNativeSeparators(paths.root);
    lines << QStringLiteral("Base de datos: ") + QDir::toNativeSeparators(paths.database);
    lines << QStringLiteral("Base existente: ") + yes_no(QFileInfo::exists(paths.database));
    lines << free_space_line(paths.root);
    lines << test_backup;
    const QString last = shown_time(read_setting(settings, Setting::BackupLastAuto));
    lines << QStringLiteral("Última copia automática: ") +
                 (last.isEmpty() ? QStringLiteral("ninguna") : last);
    const QString failed = shown_time(read_setting(settings, Setting::BackupLastFailureAt));
    // The stored reason is shown only beside a readable failure time; without one the line says
    // "ninguno", even if a reason is stored.
    lines << QStringLiteral("Último fallo de copia automática: ") +
                 (failed.isEmpty() ? QStringLiteral("ninguno")
                                   : failed + QStringLiteral(" · ") +
                                         read_setting(settings, Setting::BackupLastFailure).toString());
    return lines.join(QLatin1Char('\n'));
}

std::vector<ArchiveEntry> support_archive_entries(const AppPaths& paths, const QSettings& settings,
                                                  const QString& report) {
    std::vector<ArchiveEntry> entries;
    entries.push_back({QStringLiteral("diagnostico.txt"), report.toUtf8()});
    QJsonObject values;
    for (const QString& key : settings.allKeys()) {
        // Secret keys are left out altogether, name and value. The others are written as text, so
        // a number 2 appears as "2".
        if (!secret_key(key)) {
            values.insert(key, settings.value(key).toString());
        }
    }
    entries.push_back({QStringLiteral("configuracion.json"), two_space_json(values)});
    const QDir logs(log_folder(paths));
    if (logs.exists()) {
        for (const QFileInfo& info :
             logs.entryInfoList({QStringLiteral("*.log*")}, QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            // A database copy never goes into the archive, whatever its name.
            if (is_database_file(info.filePath()) || !file.open(QIODevice::ReadOnly)) {
                continue;
            }
            entries.push_back({QStringLiteral("logs/") + info.fileName(), file.readAll()});
        }
    }
    return entries;
}

QString with_zip_suffix(const QString& name) {
    return with_suffix(name, QStringLiteral(".zip"));
}

}  // namespace almacenario
