// Replaces a database file the way a restore from a second running copy would: after a pause it takes
// the write lock, copies the database with SQLite's online backup into a new file beside it, marks the
// copy, switches it out of WAL mode and renames it over the original, then lets go of the lock.
//
// Usage: almacenario_replace_database DATABASE DELAY_MS
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool run(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATABASE DELAY_MS\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string replacement = path + ".replacement";
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));

    // One connection holds the write lock, so that no write lands between the copy and the rename;
    // a second one reads the copy (a connection cannot back up a database it is writing to).
    sqlite3* lock = nullptr;
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(path.c_str(), &lock, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(path.c_str(), &source, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return 1;
    }
    sqlite3_busy_timeout(lock, 10000);
    sqlite3_busy_timeout(source, 10000);
    if (!run(lock, "BEGIN IMMEDIATE")) {
        return 1;
    }
    if (sqlite3_open_v2(replacement.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        return 1;
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup == nullptr || sqlite3_backup_step(backup, -1) != SQLITE_DONE) {
        std::fprintf(stderr, "backup: %s\n", sqlite3_errmsg(copy));
        return 1;
    }
    sqlite3_backup_finish(backup);
    if (!run(copy, "INSERT INTO app_settings (key, value) VALUES ('replaced', '1')") ||
        !run(copy, "PRAGMA journal_mode = DELETE")) {
        return 1;
    }
    sqlite3_close(copy);
    if (std::rename(replacement.c_str(), path.c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    sqlite3_close(source);
    run(lock, "ROLLBACK");
    sqlite3_close(lock);
    std::printf("replaced\n");
    return 0;
}
