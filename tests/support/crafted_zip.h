#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <vector>

namespace almacenario::testing {

// One entry of a ZIP made by Python's zipfile, so that archives this program would never write (odd
// names, bombs, missing parts) can be fed to its readers.
struct CraftedEntry {
    QString name;
    QByteArray content{};
    qint64 zeros = 0;     // when above 0, the entry holds this many zero bytes instead of `content`
    QString file_path{};  // when set, the entry holds this file's bytes instead
};

// Writes `entries` (deflate-compressed) to `path`; false when Python failed.
inline bool craft_zip(const QString& path, const std::vector<CraftedEntry>& entries) {
    QJsonArray list;
    for (const CraftedEntry& entry : entries) {
        list.append(QJsonObject{{QStringLiteral("name"), entry.name},
                                {QStringLiteral("hex"), QString::fromLatin1(entry.content.toHex())},
                                {QStringLiteral("zeros"), entry.zeros},
                                {QStringLiteral("file"), entry.file_path}});
    }
    const QString script = QStringLiteral(
        "import json, sys, zipfile\n"
        "request = json.load(sys.stdin)\n"
        "with zipfile.ZipFile(request['path'], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for e in request['entries']:\n"
        "        if e['file']:\n"
        "            data = open(e['file'], 'rb').read()\n"
        "        elif e['zeros']:\n"
        "            data = bytes(int(e['zeros']))\n"
        "        else:\n"
        "            data = bytes.fromhex(e['hex'])\n"
        "        z.writestr(zipfile.ZipInfo(e['name']), data, zipfile.ZIP_DEFLATED)\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    python.write(QJsonDocument(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("entries"), list}})
                     .toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    python.waitForFinished(60000);
    return python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0 && QFile::exists(path);
}

// The manifest of a package in the given format.
inline QByteArray manifest_of(const QString& format) {
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), format},
                                     {QStringLiteral("format_version"), 1},
                                     {QStringLiteral("application_version"), QStringLiteral("1.0.0")},
                                     {QStringLiteral("created_at"), QStringLiteral("2025-01-31T08:45:00")}})
        .toJson();
}

}  // namespace almacenario::testing
