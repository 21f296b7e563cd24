/*
 * Writes messages through one shared logger and turns exceptions into text reports with type,
 * message and call stack. configure_logging gives the logger its file; while it has none, warnings
 * and errors go to standard error. The record_exception overloads build a report and hand it to
 * write_error_record, which first tries to attach the file if paths are given. One mutex guards
 * the logger's level and handler. The recording functions swallow their own failures, so they can
 * run while another error is being handled.
 */
#include "app/logging.h"

#include "app/constants.h"
#include "infrastructure/files/rotating_log.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
// The choice depends on the header being present, not on the platform's name; without it, type
// names are reported in their raw form.
#define ALMACENARIO_HAS_CXXABI 1
#endif
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ALMACENARIO_HAS_EXECINFO 1
#endif

namespace almacenario {
namespace {

QString demangled(const char* name) {
    if (name == nullptr) {
        return QStringLiteral("desconocido");
    }
#ifdef ALMACENARIO_HAS_CXXABI
    int status = 0;
    // Given a null buffer, the function allocates the result with malloc, so it has to be released
    // with free.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && readable != nullptr) {
        QString result = QString::fromUtf8(readable);
        std::free(readable);
        return result;
    }
    // Reached when the name is not a mangled one, such as "main"; it is then returned unchanged.
    // Freeing null does nothing.
    std::free(readable);
#endif
    return QString::fromUtf8(name);
}

// Stack of the point where the error is recorded: C++ keeps no stack inside the exception itself.
QString stack_text() {
#ifdef ALMACENARIO_HAS_EXECINFO
    // Deeper stacks are cut to the 64 innermost frames.
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr) {
        return {};
    }
    QString text = QStringLiteral("Pila de llamadas (punto de registro):");
    // Frame 0 is this function itself, so it is skipped and its caller is printed as #0.
    for (int i = 1; i < count; ++i) {
        // "binary(mangled+0x1f) [0x…]": show the function name readably.
        QString line = QString::fromUtf8(symbols[i]);
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open + 1);
        // For "app(_Z3runv+0x1f)", open is 3 and plus is 11, so 7 characters are taken and the
        // line becomes "app(run()+0x1f)". A frame without a name, "app(+0x1f)", stays as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toUtf8();
            line = line.left(open + 1) + demangled(mangled.constData()) + line.mid(plus);
        }
        text += QStringLiteral("\n  #%1 %2").arg(i - 1).arg(line);
    }
    // The array and its strings are one block, so the strings must not be freed one by one.
    std::free(symbols);
    return text;
#else
    return QStringLiteral("Pila de llamadas no disponible en esta plataforma.");
#endif
}

QString report(const QString& type, const QString& message) {
    QString text = message.isEmpty() ? type : type + QStringLiteral(": ") + message;
    const QString stack = stack_text();
    if (!stack.isEmpty()) {
        text += QLatin1Char('\n') + stack;
    }
    return text;
}

void write_error_record(const QString& report_text, const std::optional<AppPaths>& paths) noexcept {
    try {
        Logger& logger = application_logger();
        if (!logger.has_handler() && paths) {
            try {
                // Configuring also writes the start line, which therefore precedes the error
                // record in the file.
                configure_logging(*paths);
            } catch (...) {
                // The record still reaches standard error below.
            }
        }
        logger.error(UNCAUGHT_ERROR_TITLE + QLatin1Char('\n') + report_text);
    } catch (...) {
    }
}

}  // namespace

QString log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return QStringLiteral("INFO");
        case LogLevel::Warning:
            return QStringLiteral("WARNING");
        case LogLevel::Error:
            return QStringLiteral("ERROR");
    }
    // Reached only by a number cast to LogLevel that matches no enumerator.
    return QStringLiteral("INFO");
}

QString format_log_record(const QDateTime& local_time, LogLevel level, const QString& message) {
    return local_time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QStringLiteral(" | ") +
           log_level_name(level) + QStringLiteral(" | ") + message + QLatin1Char('\n');
}

QString log_folder(const AppPaths& paths) {
    return QDir(paths.root).filePath(LOGS_FOLDER);
}

QString log_file_path(const AppPaths& paths) {
    return QDir(log_folder(paths)).filePath(LOG_FILE_NAME);
}

Logger::Logger(QString name) : name_(std::move(name)) {}

// Defined here because the header only declares RotatingLog, and unique_ptr needs the complete
// type to destroy it.
Logger::~Logger() = default;

void Logger::set_level(LogLevel level) {
    std::lock_guard lock(mutex_);
    level_ = level;
}

LogLevel Logger::level() const {
    std::lock_guard lock(mutex_);
    return level_;
}

bool Logger::has_handler() const {
    std::lock_guard lock(mutex_);
    return handler_ != nullptr;
}

QString Logger::file_path() const {
    std::lock_guard lock(mutex_);
    return handler_ ? handler_->path() : QString();
}

// The test and the move share one lock, so of two threads attaching at once only the first
// succeeds. A refused handler is destroyed with the parameter.
bool Logger::attach_handler(std::unique_ptr<RotatingLog> handler) {
    std::lock_guard lock(mutex_);
    if (handler_ || !handler) {
        return false;
    }
    handler_ = std::move(handler);
    return true;
}

void Logger::remove_handler() {
    std::lock_guard lock(mutex_);
    handler_.reset();
}

void Logger::log(LogLevel level, const QString& message) noexcept {
    try {
        // Held during the write, so records from several threads do not mix and the handler cannot
        // be removed midway. The mutex is not recursive: code called under it must not use this
        // logger.
        std::lock_guard lock(mutex_);
        // The enumerators' numbers give the order: at level Warning (30), Info (20) is dropped and
        // Error (40) passes.
        if (static_cast<int>(level) < static_cast<int>(level_)) {
            return;
        }
        if (handler_) {
            handler_->write(format_log_record(QDateTime::currentDateTime(), level, message).toUtf8());
        } else if (level != LogLevel::Info) {
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        }
    } catch (...) {
    }
}

Logger& application_logger() {
    static Logger logger(LOGGER_NAME);
    return logger;
}

Logger& configure_logging(const AppPaths& paths) {
    ensure_private_folder(log_folder(paths));
    Logger& logger = application_logger();
    logger.set_level(LogLevel::Info);
    // A repeated call keeps the file already attached, even when given other paths, but still
    // writes the start line.
    if (!logger.has_handler()) {
        logger.attach_handler(std::make_unique<RotatingLog>(log_file_path(paths)));
    }
    logger.info(QStringLiteral("Almacenario %1 iniciado").arg(PACKAGE_VERSION));
    return logger;
}

void log_info(const QString& message) noexcept {
    application_logger().info(message);
}

void log_warning(const QString& message) noexcept {
    application_logger().warning(message);
}

void log_error(const QString& message) noexcept {
    application_logger().error(message);
}

QString exception_report(const std::exception& error) {
    // typeid on a polymorphic reference gives the type actually thrown, for example
    // std::runtime_error rather than std::exception.
    return report(demangled(typeid(error).name()), QString::fromUtf8(error.what()));
}

QString exception_report(std::exception_ptr error) {
    if (!error) {
        return report(QStringLiteral("(sin error)"), QString());
    }
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again for the catch
        // clauses to sort.
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return exception_report(caught);
    } catch (...) {
#ifdef ALMACENARIO_HAS_CXXABI
        // Names a type not derived from std::exception, such as a thrown int. It works only inside
        // the catch block, where the exception is still current.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return report(demangled(type ? type->name() : nullptr), QString());
#else
        return report(QStringLiteral("desconocido"), QString());
#endif
    }
}

void record_exception(const std::exception& error, const std::optional<AppPaths>& paths) noexcept {
    try {
        // Building the report allocates and may throw, so it stays inside the try: an exception
        // leaving a noexcept function ends the program.
        write_error_record(exception_report(error), paths);
    } catch (...) {
    }
}

void record_exception(std::exception_ptr error, const std::optional<AppPaths>& paths) noexcept {
    try {
        write_error_record(exception_report(error), paths);
    } catch (...) {
    }
}

void record_current_exception(const std::optional<AppPaths>& paths) noexcept {
    // Outside a catch block the pointer is null and the report reads "(sin error)".
    record_exception(std::current_exception(), paths);
}

}  // namespace almacenario
