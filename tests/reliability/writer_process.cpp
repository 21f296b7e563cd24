/*
 * Starts the writer driver, reads numeric settings and reports figures for the reliability tests.
 * A driver that fails or runs out of time marks the test as failed without stopping it, so the
 * caller still receives whatever output was captured.
 */
#include "reliability/writer_process.h"

#include <gtest/gtest.h>

#include <QFile>

namespace almacenario::testing {

QString run_writer(const QStringList& arguments, int timeout_ms) {
    QProcess process;
    process.start(writer_program(), arguments);
    const bool finished = process.waitForFinished(timeout_ms);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << arguments.join(QLatin1Char(' ')).toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return output;
}

int environment_number(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // Unset, malformed, zero and negative values all give the fallback, so a setting cannot turn a
    // loop into one that never runs.
    return ok && value > 0 ? value : fallback;
}

void report_figures(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    const QString path = qEnvironmentVariable("ALMACENARIO_RELIABILITY_FIGURES");
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        file.write((line + QLatin1Char('\n')).toUtf8());
    }
}

}  // namespace almacenario::testing
