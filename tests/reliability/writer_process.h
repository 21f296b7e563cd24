#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace almacenario::testing {

// The writer driver of tests/tools/reliability_writer.cpp.
inline QString writer_program() {
    return QStringLiteral(ALMACENARIO_RELIABILITY_WRITER);
}

// Runs the driver to its end; its standard output, or a failed test when it did not exit with 0.
QString run_writer(const QStringList& arguments, int timeout_ms = 60000);

// A whole number from the environment (the long runs of `make reliability` raise the CI figures).
int environment_number(const char* name, int fallback);

// Appends a line of figures to the file named by ALMACENARIO_RELIABILITY_FIGURES, if any, and prints it.
void report_figures(const QString& line);

}  // namespace almacenario::testing
