/*
 * Runs the program's subcommands from a terminal or script, without a window. A static table
 * describes each subcommand: its arguments, usage line and handler. run_command_line finds the
 * row, parses the arguments against it, reads the password, starts the services, authenticates,
 * and gives the handler services authorized for that session. Handlers return the success line or
 * throw, and one place turns exceptions into an error message and exit code 1. Input and output go
 * through CommandLineIo, so the second overload can be driven without a real terminal.
 */
#include "app/command_line.h"

#include "app/build_services.h"
#include "app/constants.h"
#include "application/auth/auth_api.h"
#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_api.h"
#include "application/importing/material_import_api.h"
#include "application/inventory/inventory_api.h"
#include "application/maintenance/maintenance_api.h"
#include "application/operations/label_sheet_request.h"
#include "application/reports/report_api.h"
#include "domain/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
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
    std::map<QString, QString> values;  // options that take a value ("--pdf FILE" or "--pdf=FILE")

    // A missing option and one given an empty value both come back as an empty string, so "--pdf="
    // is treated like no --pdf at all.
    QString value(const char* option) const {
        const auto found = values.find(QString::fromLatin1(option));
        return found == values.end() ? QString() : found->second;
    }
};

// One subcommand: its name, the usage line shown when its arguments are wrong, the flags it takes
// and what it does with the authenticated services. It returns the line printed on success.
struct Command {
    const char* name;
    const char* usage;
    // The exact number of positional arguments, not counting the subcommand name. parse enforces
    // it, which is why handlers can read positional[0] without checking the size.
    int positional;
    QStringList flags;
    // Receives the services already bound to the session. Failure is reported by throwing, since a
    // returned string is printed as success.
    std::function<QString(AuthorizedServices&, const ParsedArguments&)> run;
    QStringList options{};  // options that take a value
};

// Relative paths are taken from the current working directory, so the services receive a full path
// and the printed messages show where a file really went.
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

// Works in two steps: preview reads the file and collects issues, and execute then applies that
// same preview object, so what is imported is what was checked.
QString import_file(AuthorizedServices& services, const ParsedArguments& arguments) {
    const QString source = absolute(arguments.positional[0]);
    const MaterialImportPreview preview = services.importing->preview(source);
    // Comes before the --dry-run test, so a dry run on a faulty file also fails with the list of
    // issues and exit code 1.
    if (!preview.issues.empty()) {
        throw ValidationError(
            QStringLiteral("La importación contiene errores. Corrígelos antes de continuar.\n") +
            issue_lines(preview));
    }
    // Leaves before execute, so a dry run stops at the preview and reports how many records it
    // holds.
    if (arguments.flags.contains(QStringLiteral("--dry-run"))) {
        return QStringLiteral("Archivo sin incidencias: %1 artículos listos para importar.")
            .arg(preview.records.size());
    }
    const MaterialImportResult result = services.importing->execute(preview);
    // The backup path is filled in last. Each arg call replaces the lowest numbered marker left,
    // so a path containing something like "%1" would disturb the later values if it were inserted
    // earlier.
    return QStringLiteral(
               "Importación completada. Nuevos: %1 · Actualizados: %2 · Ajustes de stock: %3 · Copia "
               "previa: %4")
        .arg(result.created)
        .arg(result.updated)
        .arg(result.adjusted)
        .arg(native(result.backup));
}

// Lets a handler reject arguments that parse cannot judge, such as a bad subject or a missing
// --pdf. The text is decoded as UTF-8 because the usage lines contain accented letters.
[[noreturn]] void refuse_usage(const char* usage) {
    throw ValidationError(QStringLiteral("Uso: %1").arg(QString::fromUtf8(usage)));
}

const char* const LABELS_USAGE =
    "almacenario labels articles|locations --pdf ARCHIVO [--size small|medium|large] "
    "[--mode both|qr|barcode] [--codes CÓDIGO,CÓDIGO…] --user USUARIO";

QString write_labels(AuthorizedServices& services, const ParsedArguments& arguments) {
    const QString subject = arguments.positional[0];
    if ((subject != QLatin1String("articles") && subject != QLatin1String("locations")) ||
        arguments.value("--pdf").isEmpty()) {
        refuse_usage(LABELS_USAGE);
    }
    // Starts from the request's own defaults; size and mode are overwritten just when the option
    // has a value, and their values are passed on without a check here.
    LabelSheetRequest request;
    request.subject = subject == QLatin1String("articles") ? LabelSheetRequest::Subject::Materials
                                                           : LabelSheetRequest::Subject::Locations;
    request.destination = absolute(arguments.value("--pdf"));
    if (!arguments.value("--size").isEmpty()) {
        request.size = arguments.value("--size");
    }
    if (!arguments.value("--mode").isEmpty()) {
        request.code_mode = arguments.value("--mode");
    }
    // "A1, B2,,C3" becomes A1, B2 and C3: empty parts are dropped by the split and the space
    // before B2 by the trim. Without --codes the loop does not run and the list stays as the
    // request had it.
    for (const QString& code : arguments.value("--codes").split(u',', Qt::SkipEmptyParts)) {
        request.codes << code.trimmed();
    }
    return QStringLiteral("Etiquetas generadas: %1")
        .arg(
            native(write_label_sheet(*services.operations, *services.inventory, *services.catalog, request)));
}

const char* const REPORT_USAGE =
    "almacenario report inventory|movements|commercial (--csv ARCHIVO | --pdf ARCHIVO) [--from AAAA-MM-DD] "
    "[--to AAAA-MM-DD] [--type TIPO] [--status all|ok|low|out] [--search TEXTO] --user USUARIO";

// The report as rows of text, with the headers and title the report center uses.
QString write_report(AuthorizedServices& services, const ParsedArguments& arguments) {
    const QString kind = arguments.positional[0];
    const QString csv = arguments.value("--csv");
    const QString pdf = arguments.value("--pdf");
    // The two are equal when both files are given or neither is, so exactly one destination gets
    // past this test.
    if (csv.isEmpty() == pdf.isEmpty()) {
        refuse_usage(REPORT_USAGE);
    }
    // Turns an absent date into nullopt rather than an empty string, so the report query can tell
    // "no limit" from a value. The text itself is not checked here.
    const auto bound = [&](const char* option) {
        const QString text = arguments.value(option);
        return text.isEmpty() ? std::optional<QString>() : std::optional<QString>(text);
    };
    // Used by the movement and commercial reports; the inventory report filters by --status
    // instead, with the same REPORT_ALL default.
    const QString type = arguments.value("--type").isEmpty() ? REPORT_ALL : arguments.value("--type");
    QString title;
    QStringList headers;
    // Filled by one of the branches below. Cells are matched to headers by position alone, so
    // adding or moving a column means changing the header list and the push_back of that branch
    // together.
    std::vector<ReportRow> rows;
    if (kind == QLatin1String("inventory")) {
        const QString status =
            arguments.value("--status").isEmpty() ? REPORT_ALL : arguments.value("--status");
        const InventoryReport report =
            services.reports->inventory_report({.search = arguments.value("--search"), .status = status});
        title = QStringLiteral("Informe de almacenario");
        headers = {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Categoría"),
                   QStringLiteral("Stock"),  QStringLiteral("Unidad"),   QStringLiteral("Stock mínimo"),
                   QStringLiteral("Estado"), QStringLiteral("Ubicación")};
        for (const Material& m : report.rows) {
            rows.push_back({m.sku, m.name, m.category_name.value_or(QString()), m.stock,
                            m.unit_symbol.isEmpty() ? m.unit_name : m.unit_symbol, m.minimum_stock,
                            stored_word(m.stock_status), m.location_path.value_or(QString())});
        }
    } else if (kind == QLatin1String("movements")) {
        const MovementReport report =
            services.reports->movement_report({.date_from = bound("--from"),
                                               .date_to = bound("--to"),
                                               .movement_type = type,
                                               .search = arguments.value("--search")});
        title = QStringLiteral("Informe de movimientos");
        headers = {QStringLiteral("Fecha"),     QStringLiteral("Código"),
                   QStringLiteral("Artículo"),  QStringLiteral("Tipo"),
                   QStringLiteral("Variación"), QStringLiteral("Stock resultante"),
                   QStringLiteral("Ubicación"), QStringLiteral("Referencia")};
        for (const Movement& mv : report.rows) {
            rows.push_back({mv.created_at, mv.material_sku, mv.material_name, stored_word(mv.movement_type),
                            mv.delta, mv.resulting_stock, mv.location_path.value_or(QString()),
                            mv.reference});
        }
    } else if (kind == QLatin1String("commercial")) {
        const CommercialReport report =
            services.reports->commercial_report({.date_from = bound("--from"),
                                                 .date_to = bound("--to"),
                                                 .document_type = type,
                                                 .search = arguments.value("--search")});
        title = QStringLiteral("Informe comercial");
        headers = {QStringLiteral("Fecha"),     QStringLiteral("Tipo"),     QStringLiteral("Referencia"),
                   QStringLiteral("Proveedor"), QStringLiteral("Cliente"),  QStringLiteral("Neto"),
                   QStringLiteral("Total"),     QStringLiteral("Resultado")};
        // Optional fields become empty cells, which keeps the later columns in place: a document
        // without a net result still gives eight cells, the last one empty.
        for (const TradeDocument& d : report.documents) {
            rows.push_back({d.occurred_at, document_type_code(d.document_type), d.reference,
                            d.supplier_name.value_or(QString()), d.customer_name, d.total_net.to_string(),
                            d.total_gross.to_string(), d.result_net ? d.result_net->to_string() : QString()});
        }
    } else {
        refuse_usage(REPORT_USAGE);
    }
    // The earlier test leaves exactly one path non-empty, so an empty csv means PDF. The title
    // goes to the PDF alone, as export_csv is not given one.
    const QString written = csv.isEmpty()
                                ? services.reports->export_pdf(absolute(pdf), title, {}, headers, rows)
                                : services.reports->export_csv(absolute(csv), headers, rows);
    return QStringLiteral("Informe exportado: %1").arg(native(written));
}

// Every subcommand; a new one is one more row here.
const std::vector<Command>& commands() {
    // Built on the first call and kept until the program ends, so the pointers find_command
    // returns into it stay valid.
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
             // The call's result is not looked at: a copy that fails has to be signalled by an
             // exception, which skips the success line below.
             s.maintenance->verify_backup(absolute(a.positional[0]));
             return QStringLiteral("La copia de seguridad es válida: %1")
                 .arg(native(absolute(a.positional[0])));
         }},
        {"restore",
         "almacenario restore ARCHIVO --user USUARIO",
         1,
         {},
         [](AuthorizedServices& s, const ParsedArguments& a) {
             // The path printed is the one restore_backup returns, that is the emergency copy, not
             // the file named by the user.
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
        {"labels",
         LABELS_USAGE,
         1,
         {},
         &write_labels,
         {QStringLiteral("--pdf"), QStringLiteral("--size"), QStringLiteral("--mode"),
          QStringLiteral("--codes")}},
        {"report",
         REPORT_USAGE,
         1,
         {},
         &write_report,
         {QStringLiteral("--csv"), QStringLiteral("--pdf"), QStringLiteral("--from"), QStringLiteral("--to"),
          QStringLiteral("--type"), QStringLiteral("--status"), QStringLiteral("--search")}},
    };
    return table;
}

// The match is exact and case-sensitive: "backup" is found, "Backup" gives nullptr.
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
    // InventoryError and AuthError carry their own message() and are tried first. Anything else
    // falls back to what(), read as UTF-8, which suits the folder errors built with toStdString.
    if (const auto* business = dynamic_cast<const InventoryError*>(&error)) {
        return business->message();
    }
    if (const auto* account = dynamic_cast<const AuthError*>(&error)) {
        return account->message();
    }
    return QString::fromUtf8(error.what());
}

// Returns nullopt for anything that does not fit the command, and the caller answers with the
// usage line. Options may stand before or after the positional argument, and a repeated option
// keeps its last value.
std::optional<ParsedArguments> parse(const Command& command, const QStringList& arguments) {
    ParsedArguments parsed;
    // Starts at 1 because arguments[0] is the subcommand name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--user")) {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            // The increment also consumes the value, so the loop does not see it again as a
            // positional argument. The next word is taken whatever it looks like, even if it
            // starts with "--".
            parsed.user = arguments[++i];
        } else if (argument.startsWith(QStringLiteral("--user="))) {
            // "--user=" is 7 characters long, so "--user=ana" gives "ana".
            parsed.user = argument.mid(7);
        } else if (argument.startsWith(QStringLiteral("--"))) {
            // Cuts at the first equals sign only: "--pdf=a=b.pdf" gives the option "--pdf" and,
            // below, the value "a=b.pdf".
            const QString option = argument.section(u'=', 0, 0);
            if (command.options.contains(option)) {
                if (argument.contains(u'=')) {
                    parsed.values[option] = argument.section(u'=', 1);
                } else if (i + 1 < arguments.size()) {
                    parsed.values[option] = arguments[++i];
                } else {
                    return std::nullopt;
                }
                continue;
            }
            // Flags are compared as the whole argument, so "--dry-run" passes for import while
            // "--dry-run=1" or an unknown option is refused.
            if (!command.flags.contains(argument)) {
                return std::nullopt;
            }
            parsed.flags << argument;
        } else {
            parsed.positional << argument;
        }
    }
    // A user name made up of spaces counts as missing, because the name is trimmed before it is
    // used to authenticate.
    if (parsed.positional.size() != command.positional || parsed.user.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return parsed;
}

QString read_line_without_echo() {
#ifdef Q_OS_UNIX
    // With piped input there is no terminal to change, so a script can feed the password on
    // standard input without a prompt appearing.
    const bool terminal = isatty(STDIN_FILENO) != 0;
    // Declared outside the block because the original settings are needed again after the line is
    // read.
    termios saved{};
    if (terminal) {
        // Prompts go to standard error, which keeps standard output free for the command's result.
        std::fputs("Contraseña: ", stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        // Clears just the echo bit; the other terminal settings stay as they were, so line editing
        // still works.
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
#endif
    std::string line;
    // At end of input the line is simply empty, and the empty password goes on to authentication.
    std::getline(std::cin, line);
#ifdef Q_OS_UNIX
    if (terminal) {
        // Echo has to come back before returning, or the user's shell would stay silent. The
        // newline makes up for the Enter key that was not shown.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
#endif
    // Input with Windows line endings leaves a carriage return after getline, which would
    // otherwise become part of the password.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromStdString(line);
}

}  // namespace

CommandLineIo CommandLineIo::standard() {
    CommandLineIo io;
    io.read_password = &read_line_without_echo;
    // Converted to UTF-8 explicitly and flushed at once, so the text has left the buffer when the
    // call returns.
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

// Works before any Qt application exists, since it decodes argv itself. Having no argument, or a
// first one that is not a subcommand, gives false.
bool is_command_line_request(int argc, char** argv) {
    return argc >= 2 && find_command(QString::fromLocal8Bit(argv[1])) != nullptr;
}

namespace {

// Qt's own notices (in English, about the platform) are not for the person running a script: only
// its critical messages reach standard error.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    }
}

}  // namespace

int run_command_line(int argc, char** argv) {
    // Installed before the application object, so that notices printed while the platform plugin
    // loads are filtered too.
    qInstallMessageHandler(&quiet_qt_messages);
    // Label sheets and report files are drawn with Qt's painter, which needs a GUI application; the
    // command line never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must be set before QGuiApplication is constructed, which is when the platform is chosen.
        // A value already set by the user is respected.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setOrganizationName(VENDOR_NAME);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name, so the subcommand comes first as the other overload expects.
    arguments.removeFirst();
    return run_command_line(arguments, CommandLineIo::standard());
}

int run_command_line(const QStringList& arguments, const CommandLineIo& io) {
    const Command* command = arguments.isEmpty() ? nullptr : find_command(arguments.front());
    if (command == nullptr) {
        io.fail(QStringLiteral("Orden desconocida."));
        return 1;
    }
    // Arguments are checked before the password is asked for, so a typing mistake costs neither a
    // prompt nor a database start.
    const std::optional<ParsedArguments> parsed = parse(*command, arguments);
    if (!parsed) {
        io.fail(QStringLiteral("Uso: %1").arg(QString::fromUtf8(command->usage)));
        return 1;
    }
    try {
        // Read before bootstrap_services, so folders and database are not touched while the
        // program waits for input.
        const QString password = io.read_password();
        BootstrappedServices bootstrap = bootstrap_services();
        // Throws when the login is refused, and the handler is then not reached. The user name is
        // trimmed; the password is passed exactly as typed.
        const AuthSession session = bootstrap.services.auth->authenticate(parsed->user.trimmed(), password);
        AuthorizedServices services = authorize_services(bootstrap.services, session);
        // The handler gets the authorized services rather than the plain ones in bootstrap, so its
        // calls are made under this session.
        io.print(command->run(services, *parsed));
        return 0;
    } catch (const std::exception& error) {
        io.fail(message_of(error));
    } catch (...) {
        // Catches whatever is not a std::exception, so that the process still ends with a message
        // and exit code 1.
        io.fail(QStringLiteral("Se ha producido un error inesperado."));
    }
    return 1;
}

}  // namespace almacenario
