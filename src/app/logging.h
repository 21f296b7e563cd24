#pragma once

#include "app/app_paths.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace almacenario {

class RotatingLog;

enum class LogLevel { Info = 20, Warning = 30, Error = 40 };

inline const QString LOGGER_NAME = QStringLiteral("kestrova.almacenario");
inline const QString LOGS_FOLDER = QStringLiteral("logs");
inline const QString LOG_FILE_NAME = QStringLiteral("almacenario.log");
inline const QString UNCAUGHT_ERROR_TITLE = QStringLiteral("Excepción no controlada");
// What the uncaught-error handler tells the user after the error has been recorded.
inline const QString UNCAUGHT_ERROR_MESSAGE =
    QStringLiteral("Se ha producido un error inesperado. Se ha guardado un informe de diagnóstico.");

QString log_level_name(LogLevel level);
// "yyyy-MM-dd HH:mm:ss,zzz | LEVEL | message" and a line break.
QString format_log_record(const QDateTime& local_time, LogLevel level, const QString& message);

QString log_folder(const AppPaths& paths);
QString log_file_path(const AppPaths& paths);

// A named logger with at most one file handler. Writing never throws.
class Logger {
public:
    explicit Logger(QString name);
    ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const QString& name() const { return name_; }
    void set_level(LogLevel level);
    LogLevel level() const;

    bool has_handler() const;
    // Path of the handler's file, empty without a handler.
    QString file_path() const;
    // Attaches `handler` unless one is attached already; returns whether it was attached.
    bool attach_handler(std::unique_ptr<RotatingLog> handler);
    void remove_handler();

    // Without a handler, warnings and errors go to standard error so they are not lost entirely.
    void log(LogLevel level, const QString& message) noexcept;
    void info(const QString& message) noexcept { log(LogLevel::Info, message); }
    void warning(const QString& message) noexcept { log(LogLevel::Warning, message); }
    void error(const QString& message) noexcept { log(LogLevel::Error, message); }

private:
    QString name_;
    mutable std::mutex mutex_;
    LogLevel level_ = LogLevel::Info;
    std::unique_ptr<RotatingLog> handler_;
};

// The program's logger, "kestrova.almacenario".
Logger& application_logger();

// Creates root/logs, sets level INFO, attaches the rotating file handler only when the logger has none
// yet, writes "Almacenario {version} iniciado" and returns the logger. Throws std::runtime_error when the
// folder or the file cannot be created.
Logger& configure_logging(const AppPaths& paths);

void log_info(const QString& message) noexcept;
void log_warning(const QString& message) noexcept;
void log_error(const QString& message) noexcept;

// Type, message and call stack of an error, as written after "Excepción no controlada".
QString exception_report(const std::exception& error);
QString exception_report(std::exception_ptr error);

// Writes the ERROR record of an error, configuring logging first when there is no handler yet and paths
// are given. Never throws: a failure while recording is swallowed.
void record_exception(const std::exception& error,
                      const std::optional<AppPaths>& paths = std::nullopt) noexcept;
void record_exception(std::exception_ptr error, const std::optional<AppPaths>& paths = std::nullopt) noexcept;
// For a catch (...) block, such as the last net of the event loop: records the error being handled.
void record_current_exception(const std::optional<AppPaths>& paths = std::nullopt) noexcept;

}  // namespace almacenario
