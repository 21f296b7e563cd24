/*
 * Writes the purchase list as a CSV file. write_purchase_list_csv settles the target path, then
 * gathers records in memory and passes them in chunks to a QSaveFile. The target is replaced only
 * when commit succeeds, so any earlier exception leaves an existing file as it was.
 * purchase_list_number gives the quantities their text form.
 */
#include "infrastructure/files/purchase_list_csv.h"

#include "infrastructure/files/export_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace almacenario {
namespace {

[[noreturn]] void fail_to_write(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("No se puede escribir %1: %2")
                                 .arg(QDir::toNativeSeparators(path), reason)
                                 .toStdString());
}

}  // namespace

QString purchase_list_number(double value) {
    if (!std::isfinite(value)) {
        return number_text(value);
    }
    char buffer[512];
    // Without a precision to_chars writes the shortest digits that read back as the same double.
    // In fixed notation even the smallest doubles need fewer than 400 characters, so the buffer
    // holds every finite value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    // Negative zero would otherwise show its sign; it becomes "0" here and "0.0" below.
    if (text == QStringLiteral("-0")) {
        text = QStringLiteral("0");
    }
    return text.contains(u'.') ? text : text + QStringLiteral(".0");
}

QString write_purchase_list_csv(const QString& destination, const std::vector<ReplenishmentRow>& rows) {
    const QString target = QFileInfo(with_extension(destination, QStringLiteral(".csv"))).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail_to_write(target, QStringLiteral("no se puede crear la carpeta %1").arg(folder));
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        fail_to_write(target, file.errorString());
    }
    constexpr QChar delimiter = u';';
    QByteArray content = QByteArrayLiteral("\xEF\xBB\xBF");
    content += csv_record({QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Stock"),
                           QStringLiteral("Mínimo"), QStringLiteral("Cantidad sugerida")},
                          delimiter)
                   .toUtf8();
    for (const ReplenishmentRow& row : rows) {
        // Only the texts need the formula guard, since the other fields are formatted from doubles
        // here.
        content += csv_record({formula_guarded_text(row.sku), formula_guarded_text(row.name),
                               purchase_list_number(row.stock), purchase_list_number(row.minimum_stock),
                               purchase_list_number(row.suggested_quantity)},
                              delimiter)
                       .toUtf8();
        // Writing out at 64 KiB keeps memory use level however many rows there are.
        if (content.size() >= (1 << 16)) {
            if (file.write(content) != content.size()) {
                fail_to_write(target, file.errorString());
            }
            content.clear();
        }
    }
    // This writes the header and whatever rows remain since the last chunk, so an empty list still
    // gives a file with its header.
    if (file.write(content) != content.size() || !file.commit()) {
        fail_to_write(target, file.errorString());
    }
    return target;
}

}  // namespace almacenario
