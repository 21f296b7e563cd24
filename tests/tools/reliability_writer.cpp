// Writes to a database through the program's own services, for the reliability tests.
//
//   almacenario_reliability_writer setup DATABASE
//       Creates the database with three locations and four articles.
//   almacenario_reliability_writer sample DATABASE
//       One operation of each kind, for the checker's own tests.
//   almacenario_reliability_writer crash DATABASE LOG SEED
//       Until it is killed: entries, exits, transfers, trade documents (and reversals) and count
//       closings, in a random order drawn from SEED.
//   almacenario_reliability_writer concurrent DATABASE LOG SEED MILLISECONDS
//       For the given time: entries, exits and transfers on the same articles as its peers.
//   almacenario_reliability_writer disk-faults FOLDER
//       A database on a tiny file system mounted at FOLDER, filled up and then made read-only.
//   almacenario_reliability_writer backup DATABASE COPY MILLISECONDS
//       For the given time: online copies of the database, each one checked.
//
// Every operation that returned is appended to LOG with one write(2) after it returned, as
// "<kind> <id> <milliseconds> <reference>"; a refused operation is "refused <kind> <milliseconds>", a storage
// failure "storage <milliseconds> <Spanish message>". A line in the log is thus a promise that the
// operation was committed.
#include "application/catalog/catalog_service.h"
#include "application/commercial/commercial_service.h"
#include "application/inventory/inventory_service.h"
#include "application/operations/inventory_operations_service.h"
#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"
#include "infrastructure/sqlite/sqlite_inventory_operations_gateway.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace almacenario {
namespace {

using Clock = std::chrono::steady_clock;

// Locations 1 Almacén > 2 Estante A, 3 Taller. Articles 1 and 2 live at Estante A, 3 at Taller,
// 4 has no usual location (its stock is held at no location).
constexpr Id LOCATIONS[] = {1, 2, 3};
constexpr Id MATERIALS[] = {1, 2, 3, 4};

void setup(const QString& path) {
    std::shared_ptr<Database> database = initialize_database(path);
    database->write([](Connection& c) {
        c.execute_script(QStringLiteral(
            "INSERT INTO locations (id, name, parent_id, code, active) VALUES"
            " (1, 'Almacén', NULL, 'ALM', 1), (2, 'Estante A', 1, 'EA', 1), (3, 'Taller', NULL, 'TAL', 1);"
            "INSERT INTO materials (id, sku, name, unit_id, location_id, active) VALUES"
            " (1, 'TOR-1', 'Tornillo', 1, 2, 1), (2, 'TUE-2', 'Tuerca', 1, 2, 1),"
            " (3, 'ARA-3', 'Arandela', 1, 3, 1), (4, 'CLA-4', 'Clavo', 1, NULL, 1);"));
    });
}

class Log {
public:
    explicit Log(const char* path) : fd_(::open(path, O_WRONLY | O_CREAT | O_APPEND, 0600)) {
        if (fd_ < 0) {
            std::perror(path);
            std::exit(1);
        }
    }
    ~Log() { ::close(fd_); }
    void line(const QString& text) {
        const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
        if (::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) {
            std::exit(1);
        }
    }

private:
    int fd_;
};

struct Services {
    explicit Services(const QString& path) : database(std::make_shared<Database>(path)) {
        database->initialize();
        auto catalog_store = std::make_shared<SQLiteCatalogRepository>(database);
        auto location_store = std::make_shared<SQLiteLocationRepository>(database);
        catalog = std::make_shared<CatalogService>(catalog_store, location_store);
        inventory = std::make_shared<InventoryService>(catalog_store, location_store,
                                                       std::make_shared<SQLiteMaterialRepository>(database),
                                                       std::make_shared<SQLiteStockRepository>(database));
        commercial = std::make_shared<CommercialService>(std::make_shared<SQLiteCommercialGateway>(database),
                                                         inventory, catalog);
        operations = std::make_shared<InventoryOperationsService>(
            std::make_shared<SQLiteInventoryOperationsGateway>(database), inventory, catalog);
    }
    std::shared_ptr<Database> database;
    std::shared_ptr<CatalogService> catalog;
    std::shared_ptr<InventoryService> inventory;
    std::shared_ptr<CommercialService> commercial;
    std::shared_ptr<InventoryOperationsService> operations;
};

class Writer {
public:
    Writer(const QString& path, const char* log, unsigned seed)
        : services_(path), log_(log), random_(seed), tag_(QString::number(seed)) {}

    // One random operation of the given kinds (0 entry, 1 exit, 2 transfer, 3 document, 4 reversal,
    // 5 count closing); the operation's outcome goes to the log.
    void step(int kinds) {
        const int kind = pick(0, kinds - 1);
        const QString reference = QStringLiteral("w%1-%2").arg(tag_).arg(++counter_);
        const Clock::time_point start = Clock::now();
        const char* name = KIND_NAMES[kind];
        try {
            const Id id = run(kind, reference);
            log_.line(QStringLiteral("%1 %2 %3 %4")
                          .arg(QLatin1String(name))
                          .arg(id)
                          .arg(elapsed_ms(start))
                          .arg(reference));
        } catch (const InventoryError&) {
            log_.line(QStringLiteral("refused %1 %2").arg(QLatin1String(name)).arg(elapsed_ms(start)));
        } catch (const StorageError& error) {
            log_.line(QStringLiteral("storage %1 %2").arg(elapsed_ms(start)).arg(error.user_message()));
        }
    }

    // One of each operation, all committed: a small, fixed file for the checker's own tests.
    void sample() {
        services_.inventory->register_entry(1, 10, {QStringLiteral("s-1"), {}, Id{2}});
        services_.inventory->register_entry(4, 5, {QStringLiteral("s-2")});
        services_.inventory->register_exit(1, 2, {QStringLiteral("s-3")});
        services_.commercial->transfer_stock({1, 2, 3, 3.0, QStringLiteral("s-4")});
        TradeDocumentRequest purchase{.document_type = QStringLiteral("compra"),
                                      .reference = QStringLiteral("s-5")};
        purchase.lines.push_back({.material_id = 2, .quantity = 4, .unit_net = QStringLiteral("2.50")});
        services_.commercial->record_trade_document(purchase);
        TradeDocumentRequest sale{.document_type = QStringLiteral("venta"),
                                  .reference = QStringLiteral("s-6")};
        sale.lines.push_back({.material_id = 2, .quantity = 1, .unit_net = QStringLiteral("4.00")});
        const Id sold = services_.commercial->record_trade_document(sale).id;
        services_.commercial->reverse_trade_document(sold, std::nullopt, QStringLiteral("s-7"));
        count(QStringLiteral("s-8"));
    }

    // A count left open by a killed writer would keep every later count from starting.
    void cancel_open_counts() {
        for (const StockCountSession& session : services_.operations->list_count_sessions()) {
            if (session.status == CountStatus::Open) {
                services_.operations->cancel_count(session.id);
            }
        }
    }

private:
    static constexpr const char* KIND_NAMES[] = {"entry",    "exit",     "transfer",
                                                 "document", "reversal", "count"};

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    Id any_material() { return MATERIALS[pick(0, 3)]; }
    Id any_location() { return LOCATIONS[pick(0, 2)]; }
    std::optional<Id> maybe_location() {
        return pick(0, 3) == 0 ? std::nullopt : std::optional<Id>(any_location());
    }
    static qint64 elapsed_ms(Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }

    Id run(int kind, const QString& reference) {
        switch (kind) {
            case 0:
                return services_.inventory
                    ->register_entry(any_material(), pick(1, 20), {reference, {}, maybe_location()})
                    .id;
            case 1:
                return services_.inventory
                    ->register_exit(any_material(), pick(1, 8), {reference, {}, maybe_location()})
                    .id;
            case 2: {
                const Id source = any_location();
                const Id target = LOCATIONS[(source + pick(0, 1)) % 3];
                return services_.commercial
                    ->transfer_stock(
                        {any_material(), source, target, static_cast<double>(pick(1, 6)), reference})
                    .id;
            }
            case 3:
                return services_.commercial->record_trade_document(document(reference)).id;
            case 4: {
                const std::vector<TradeDocument> documents =
                    services_.commercial->list_trade_documents({.limit = 20});
                if (documents.empty()) {
                    throw NotFoundError(QStringLiteral("Sin documentos."));
                }
                const TradeDocument& original =
                    documents[static_cast<size_t>(pick(0, int(documents.size()) - 1))];
                return services_.commercial->reverse_trade_document(original.id, std::nullopt, reference).id;
            }
            default:
                return count(reference);
        }
    }

    TradeDocumentRequest document(const QString& reference) {
        static const char* TYPES[] = {"compra",           "compra", "venta", "devolucion_compra",
                                      "devolucion_venta", "perdida"};
        TradeDocumentRequest request;
        request.document_type = QString::fromLatin1(TYPES[pick(0, 5)]);
        request.reference = reference;
        const int lines = pick(1, 3);
        for (int i = 0; i < lines; ++i) {
            TradeLineInput line;
            line.material_id = any_material();
            line.quantity = pick(1, 5);
            line.unit_net =
                QStringLiteral("%1.%2").arg(pick(0, 40)).arg(pick(0, 99), 2, 10, QLatin1Char('0'));
            line.discount_percent = pick(0, 2) * 5;
            line.location_id = maybe_location();
            request.lines.push_back(line);
        }
        return request;
    }

    Id count(const QString& reference) {
        cancel_open_counts();
        const StockCountSession session = services_.operations->start_count(std::nullopt, reference);
        for (const StockCountLine& line : services_.operations->list_count_lines(session.id)) {
            if (pick(0, 1) == 0) {
                services_.operations->set_counted_quantity(
                    line.id, std::max(0.0, line.expected_quantity + pick(-2, 2)));
            }
        }
        services_.operations->fill_pending_with_expected(session.id);
        return services_.operations->finalize_count(session.id).id;
    }

    Services services_;
    Log log_;
    std::mt19937 random_;
    QString tag_;
    int counter_ = 0;
};

// Row counts and sums of the stock tables and SQLite's integrity check, read without writing anything
// (also on a read-only file system, where WAL mode could not create its index).
QString fingerprint(const QString& path, bool read_only_folder = false) {
    sqlite3* db = nullptr;
    const QByteArray uri = QByteArrayLiteral("file:") + path.toUtf8() +
                           (read_only_folder ? QByteArrayLiteral("?immutable=1") : QByteArray());
    QString result;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT COUNT(*) || '/' || TOTAL(delta) FROM movements) || ' ' ||"
                               " (SELECT TOTAL(quantity) FROM stock_balances) || ' ' ||"
                               " (SELECT TOTAL(quantity) FROM material_location_balances) || ' ' ||"
                               " (SELECT group_concat(integrity_check) FROM pragma_integrity_check)",
                               -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return result.isEmpty() ? QStringLiteral("unreadable") : result;
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of the storage failure `body` raised, or "none".
template <typename Body>
QString storage_failure(Body&& body) {
    try {
        body();
    } catch (const StorageError& error) {
        return error.user_message();
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("none");
}

bool write_file(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) {
        ::close(fd);
    }
    return written;
}

// A private mount namespace (as root, or else as root of a new user namespace), so that the small
// file system mounted for the test vanishes with this process.
QString enter_private_mounts() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
        }
        write_file("/proc/self/setgroups", "deny");
        if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return QStringLiteral("no user namespace mapping");
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return QStringLiteral("mounts cannot be made private: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

// A database on a 2 MiB tmpfs: filled to the last byte, then mounted read-only. Prints one line per
// finding: "<what> <value>"; "skip <reason>" when this process may not mount a file system.
int disk_faults(const char* folder) {
    const QString refusal = enter_private_mounts();
    if (!refusal.isEmpty()) {
        std::printf("skip %s\n", refusal.toUtf8().constData());
        return 0;
    }
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=2m") != 0) {
        std::printf("skip tmpfs cannot be mounted: %s\n", std::strerror(errno));
        return 0;
    }
    const auto report = [](const char* what, const QString& value) {
        std::printf("%s %s\n", what, value.toUtf8().constData());
    };
    const QString path = QString::fromLocal8Bit(folder) + QStringLiteral("/almacenario.db");
    const std::string filler = std::string(folder) + "/filler";
    setup(path);
    {
        Services services(path);
        services.inventory->register_entry(1, 5, {QStringLiteral("antes")});
        const QString before = fingerprint(path);
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        // What still fits in the last free pages is committed like any other operation; the first
        // write that does not fit must leave nothing behind.
        QString failure = QStringLiteral("none");
        QString before_failure = before;
        for (int attempt = 0; attempt < 200 && failure == QLatin1String("none"); ++attempt) {
            before_failure = fingerprint(path);
            failure = storage_failure([&] {
                services.inventory->register_entry(1, 1,
                                                   {QStringLiteral("lleno"), QString(900, QLatin1Char('n'))});
            });
        }
        const QString after_failure = fingerprint(path);
        report("full", failure);
        report("full-unchanged",
               after_failure == before_failure && after_failure.endsWith(QLatin1String(" ok"))
                   ? QStringLiteral("yes")
                   : before_failure + QStringLiteral(" -> ") + after_failure);
        ::unlink(filler.c_str());
        report("full-recovered", storage_failure([&] {
                   services.inventory->register_entry(1, 1, {QStringLiteral("después")});
               }));
    }
    // Every connection is closed (so the WAL is checkpointed away) before the folder turns read-only.
    const QString before = fingerprint(path, true);
    const QByteArray bytes = file_bytes(path);
    if (::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_RDONLY, "size=2m") != 0) {
        std::printf("skip read-only remount: %s\n", std::strerror(errno));
        return 0;
    }
    report("readonly-open", storage_failure([&] {
               Services services(path);
               report("readonly-write", storage_failure([&] {
                          services.inventory->register_entry(1, 1, {QStringLiteral("ro")});
                      }));
           }));
    report("readonly-unchanged", file_bytes(path) == bytes && fingerprint(path, true) == before
                                     ? QStringLiteral("yes")
                                     : QStringLiteral("no"));
    return 0;
}

// Online copies with SQLite's backup, as a backup taken while others write would read the file.
int backup(const char* path, const char* copy_path, int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    int copies = 0;
    while (Clock::now() < end) {
        sqlite3* source = nullptr;
        sqlite3* copy = nullptr;
        std::remove(copy_path);
        if (sqlite3_open_v2(path, &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_open_v2(copy_path, &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
                SQLITE_OK) {
            return 1;
        }
        sqlite3_busy_timeout(source, 10000);
        sqlite3_backup* job = sqlite3_backup_init(copy, "main", source, "main");
        const int rc = job ? sqlite3_backup_step(job, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(job);
        sqlite3_stmt* check = nullptr;
        bool sound = false;
        if (rc == SQLITE_DONE &&
            sqlite3_prepare_v2(copy, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            sound = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        }
        sqlite3_finalize(check);
        sqlite3_close(copy);
        sqlite3_close(source);
        if (!sound) {
            std::fprintf(stderr, "copy %d failed (%d)\n", copies, rc);
            return 1;
        }
        ++copies;
    }
    std::printf("copies %d\n", copies);
    return 0;
}

}  // namespace
}  // namespace almacenario

int main(int argc, char** argv) {
    using namespace almacenario;
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "setup" && argc == 3) {
            setup(QString::fromLocal8Bit(argv[2]));
            return 0;
        }
        if (mode == "crash" && argc == 5) {
            Writer writer(QString::fromLocal8Bit(argv[2]), argv[3],
                          static_cast<unsigned>(std::atol(argv[4])));
            writer.cancel_open_counts();
            for (;;) {
                writer.step(6);
            }
        }
        if (mode == "sample" && argc == 3) {
            Writer(QString::fromLocal8Bit(argv[2]), "/dev/null", 1).sample();
            return 0;
        }
        if (mode == "concurrent" && argc == 6) {
            Writer writer(QString::fromLocal8Bit(argv[2]), argv[3],
                          static_cast<unsigned>(std::atol(argv[4])));
            const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::atoi(argv[5]));
            while (Clock::now() < end) {
                writer.step(3);
            }
            return 0;
        }
        if (mode == "disk-faults" && argc == 3) {
            return disk_faults(argv[2]);
        }
        if (mode == "backup" && argc == 5) {
            return backup(argv[2], argv[3], std::atoi(argv[4]));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: %s setup DATABASE | crash DATABASE LOG SEED | concurrent DATABASE LOG SEED MS |"
                 " backup DATABASE COPY MS\n",
                 argv[0]);
    return 2;
}
