/*
 * Provides the small text and file steps for writing spreadsheets and CSV files: fixing a file
 * name, moving a finished file into place, and formatting numbers, guarded text and records. The
 * functions keep no state and can be called independently. Guarding and unguarding share one test
 * for the first character, so both must keep using it to stay opposites.
 */
#include "infrastructure/files/export_files.h"

#include "application/text_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace almacenario {
namespace {

bool starts_like_formula(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

}  // namespace

// The extension is passed with its dot, unlike in with_report_extension.
QString with_extension(const QString& path, const QString& extension) {
    if (path.endsWith(extension, Qt::CaseInsensitive)) {
        return path;
    }
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (suffix.isEmpty()) {
        return path + extension;
    }
    // The extra 1 removes the old dot: "informe.csv" has 11 characters, keeps 7 and becomes
    // "informe.xlsx".
    return path.left(path.size() - suffix.size() - 1) + extension;
}

void replace_file(const QString& from, const QString& to) {
    std::error_code error;
    // The error code overload does not throw on a failed rename, so the message can name the
    // target. A rename does not copy between file systems, so both paths should be on the same
    // one.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    if (error) {
        throw std::runtime_error(
            QStringLiteral("No se puede escribir %1: %2")
                .arg(QDir::toNativeSeparators(to), QString::fromStdString(error.message()))
                .toStdString());
    }
}

QString number_text(double value) {
    if (std::isfinite(value) && is_whole_quantity(value)) {
        // llround() has no defined result outside the range of long long, so values from 9e18 on
        // are formatted as doubles. Going through an integer also turns -1e-10 into "0" instead of
        // "-0".
        return std::fabs(value) < 9e18 ? QString::number(static_cast<long long>(std::llround(value)))
                                       : QString::number(std::round(value), 'f', 0);
    }
    if (!std::isfinite(value)) {
        return std::isnan(value) ? QStringLiteral("nan")
                                 : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    }
    // Shortest round-trip digits and exponent, then laid out as a decimal or in exponent form.
    char buffer[64];
    // The longest double in this form takes 24 characters, so the buffer cannot run out and the
    // error field needs no check. The output does not depend on the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    const int e = scientific.indexOf(u'e');
    QString mantissa = scientific.left(e);
    const int exponent = scientific.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(u'-');
    if (negative) {
        mantissa.remove(0, 1);
    }
    // From here the value is a row of digits and a power of ten: 123.45 arrives as "1.2345e+02"
    // and gives "12345" with exponent 2.
    QString digits = mantissa;
    digits.remove(u'.');
    QString text;
    if (exponent < -4 || exponent >= 16) {
        text = digits.left(1);
        if (digits.size() > 1) {
            text += u'.' + digits.mid(1);
        }
        text += (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) +
                QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    } else if (exponent < 0) {
        // 0.0012 has digits "12" and exponent -3, so two zeros go between the point and the
        // digits.
        text = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        text = digits + QString(exponent + 1 - digits.size(), u'0') + QStringLiteral(".0");
    } else {
        // The point goes after exponent + 1 digits: "12345" with exponent 2 splits into "123" and
        // "45".
        text = digits.left(exponent + 1) + u'.' + digits.mid(exponent + 1);
    }
    return negative ? u'-' + text : text;
}

QString formula_guarded_text(const QString& text) {
    // There is no exception for amounts as in csv_cell_text: the text "-3" becomes "'-3".
    return starts_like_formula(text) ? u'\'' + text : text;
}

QString unguarded_text(const QString& text) {
    // An apostrophe is removed only when a formula character follows, so "'hola" keeps its own.
    if (text.size() >= 2 && text.front() == u'\'' && starts_like_formula(text.mid(1))) {
        return text.mid(1);
    }
    return text;
}

// parse_csv with the same delimiter reads these fields back unchanged. The delimiter is part of
// the quoting test, so a comma is quoted only in a comma-separated record.
QString csv_record(const QStringList& fields, QChar delimiter) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += delimiter;
        }
        const QString& field = fields[i];
        if (field.contains(delimiter) || field.contains(u'"') || field.contains(u'\n') ||
            field.contains(u'\r')) {
            QString quoted = field;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            line += u'"' + quoted + u'"';
        } else {
            line += field;
        }
    }
    return line + QStringLiteral("\r\n");
}

}  // namespace almacenario
