#include "app/command_line.h"

#include "app/build_services.h"
#include "app/constants.h"
#include "application/auth/auth_api.h"
#include "application/authorization/authorized_services.h"
#include "application/importing/material_import_api.h"
#include "application/maintenance/maintenance_api.h"
#include "domain/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace almacenario {
namespace {

struct ParsedArguments {
    QStringList positional;
    QString user;
    QStringList flags;
};

// One subcommand: its name, the usage line shown when its arguments are wrong, the flags it takes
// and what it does with the authenticated services. It returns the line printed on success.
struct Command {
    const char* name;
    const char* usage;
    int positional;
    QStringList flags;
    std::function<QString(AuthorizedServices&, const ParsedArguments&)> run;
};

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The preview's issues, one per line ("Fila 3: …", or the message alone for the whole file).
QString issue_lines(const MaterialImportPreview& preview) {
    QStringList lines;
    for (const ImportIssue& issue : preview.issues) {
        lines << (issue.row_number > 0
                      ? QStringLiteral("Fila %1: %2").arg(issue.row_number).arg(issue.message)
                      : issue.message);
    }
    return lines.join(u'\n');
}

QString import_file(AuthorizedServices& services, const ParsedArguments& arguments) {
    const QString source = absolute(arguments.positional[0]);
    const MaterialImportPreview preview = services.importing->preview(source);
    if (!preview.issues.empty()) {
        throw ValidationError(
            QStringLiteral("La importación contiene errores. Corrígelos antes de continuar.\n") +
            issue_lines(preview));
    }
    if (arguments.flags.contains(QStringLiteral("--dry-run"))) {
        return QStringLiteral("Archivo sin incidencias: %1 artículos listos para importar.")
            .arg(preview.records.size());
    }
    const MaterialImportResult result = services.importing->execute(preview);
    return QStringLiteral(
               "Importación completada. Nuevos: %1 · Actualizados: %2 · Ajustes de stock: %3 · Copia "
               "previa: %4")
        .arg(result.created)
        .arg(result.updated)
        .arg(result.adjusted)
        .arg(native(result.backup));
}

// Every subcommand; a new one is one more row here.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"backup",
         "almacenario backup DESTINO --user USUARIO",
         1,
         {},
         [](AuthorizedServices& s, const ParsedArguments& a) {
             return QStringLiteral("Copia de seguridad creada: %1")
                 .arg(native(s.maintenance->create_backup(absolute(a.positional[0]))));
         }},
        {"verify",
         "almacenario verify ARCHIVO --user USUARIO",
         1,
         {},
         [](AuthorizedServices& s, const ParsedArguments& a) {
             s.maintenance->verify_backup(absolute(a.positional[0]));
             return QStringLiteral("La copia de seguridad es válida: %1")
                 .arg(native(absolute(a.positional[0])));
         }},
        {"restore",
         "almacenario restore ARCHIVO --user USUARIO",
         1,
         {},
         [](AuthorizedServices& s, const ParsedArguments& a) {
             return QStringLiteral("Restauración completada. Copia de emergencia conservada en: %1")
                 .arg(native(s.maintenance->restore_backup(absolute(a.positional[0]))));
         }},
        {"export-xlsx",
         "almacenario export-xlsx ARCHIVO --user USUARIO",
         1,
         {},
         [](AuthorizedServices& s, const ParsedArguments& a) {
             return QStringLiteral("Exportación completada: %1")
                 .arg(native(s.maintenance->export_xlsx(absolute(a.positional[0]))));
         }},
        {"export-csv",
         "almacenario export-csv ARCHIVO --user USUARIO",
         1,
         {},
         [](AuthorizedServices& s, const ParsedArguments& a) {
             return QStringLiteral("Exportación completada: %1")
                 .arg(native(s.maintenance->export_materials_csv(absolute(a.positional[0]))));
         }},
        {"import",
         "almacenario import ARCHIVO [--dry-run] --user USUARIO",
         1,
         {QStringLiteral("--dry-run")},
         &import_file},
    };
    return table;
}

const Command* find_command(const QString& name) {
    for (const Command& command : commands()) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

// The message of any failure, as the user is to read it.
QString message_of(const std::exception& error) {
    if (const auto* business = dynamic_cast<const InventoryError*>(&error)) {
        return business->message();
    }
    if (const auto* account = dynamic_cast<const AuthError*>(&error)) {
        return account->message();
    }
    return QString::fromUtf8(error.what());
}

std::optional<ParsedArguments> parse(const Command& command, const QStringList& arguments) {
    ParsedArguments parsed;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--user")) {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            parsed.user = arguments[++i];
        } else if (argument.startsWith(QStringLiteral("--user="))) {
            parsed.user = argument.mid(7);
        } else if (argument.startsWith(QStringLiteral("--"))) {
            if (!command.flags.contains(argument)) {
                return std::nullopt;
            }
            parsed.flags << argument;
        } else {
            parsed.positional << argument;
        }
    }
    if (parsed.positional.size() != command.positional || parsed.user.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return parsed;
}

QString read_line_without_echo() {
#ifdef Q_OS_UNIX
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::fputs("Contraseña: ", stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
#endif
    std::string line;
    std::getline(std::cin, line);
#ifdef Q_OS_UNIX
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
#endif
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromStdString(line);
}

}  // namespace

CommandLineIo CommandLineIo::standard() {
    CommandLineIo io;
    io.read_password = &read_line_without_echo;
    io.print = [](const QString& text) {
        std::fprintf(stdout, "%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    };
    io.fail = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
    };
    return io;
}

bool is_command_line_request(int argc, char** argv) {
    return argc >= 2 && find_command(QString::fromLocal8Bit(argv[1])) != nullptr;
}

int run_command_line(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setOrganizationName(VENDOR_NAME);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return run_command_line(arguments, CommandLineIo::standard());
}

int run_command_line(const QStringList& arguments, const CommandLineIo& io) {
    const Command* command = arguments.isEmpty() ? nullptr : find_command(arguments.front());
    if (command == nullptr) {
        io.fail(QStringLiteral("Orden desconocida."));
        return 1;
    }
    const std::optional<ParsedArguments> parsed = parse(*command, arguments);
    if (!parsed) {
        io.fail(QStringLiteral("Uso: %1").arg(QLatin1String(command->usage)));
        return 1;
    }
    try {
        const QString password = io.read_password();
        BootstrappedServices bootstrap = bootstrap_services();
        const AuthSession session = bootstrap.services.auth->authenticate(parsed->user.trimmed(), password);
        AuthorizedServices services = authorize_services(bootstrap.services, session);
        io.print(command->run(services, *parsed));
        return 0;
    } catch (const std::exception& error) {
        io.fail(message_of(error));
    } catch (...) {
        io.fail(QStringLiteral("Se ha producido un error inesperado."));
    }
    return 1;
}

}  // namespace almacenario
