#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace almacenario {

// What a subcommand reads and writes besides its arguments; replaced in tests.
struct CommandLineIo {
    std::function<QString()> read_password;     // one line of standard input
    std::function<void(const QString&)> print;  // standard output
    std::function<void(const QString&)> fail;   // standard error

    static CommandLineIo standard();
};

// Whether the arguments name a subcommand (`almacenario backup DEST --user NAME`, `verify FILE`,
// `restore FILE`, `export-xlsx FILE`, `export-csv FILE`, `import FILE [--dry-run]`) rather than the
// desktop program.
bool is_command_line_request(int argc, char** argv);

// Runs the subcommand without a window: authenticates `--user` with the password read from standard
// input (never from the arguments or the environment), then calls the same permission-checked
// services the menus use. Returns the exit status: 0 on success, 1 with a Spanish message on
// standard error otherwise.
int run_command_line(int argc, char** argv);
int run_command_line(const QStringList& arguments, const CommandLineIo& io);

}  // namespace almacenario
