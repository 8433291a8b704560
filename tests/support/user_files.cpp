/*
 * Reads and writes the preferences database directly through SQLite, and extracts event names from
 * a JSON-lines log. Each database helper opens its own connection and closes it before returning,
 * so nothing is held between calls. Read failures give an empty result, while a failed write gives
 * false.
 */
#include "support/user_files.h"

#include <sqlite3.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace testing_support {

std::optional<int> stored_int(const std::filesystem::path& db, const std::string& key) {
    sqlite3* h = nullptr;
    std::optional<int> value;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // The kind filter means a key stored as float or text gives nullopt, not a converted
        // number.
        if (sqlite3_prepare_v2(h, "SELECT value FROM prefs WHERE key = ? AND kind = 'int'", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
        }
        // Finalizing comes before closing, since sqlite3_close refuses a connection with live
        // statements; a null statement is a no-op.
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return value;
}

std::map<std::string, std::string> stored_values(const std::filesystem::path& db) {
    std::map<std::string, std::string> rows;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto text = [st](int column) {
                    const unsigned char* t = sqlite3_column_text(st, column);
                    // SQL NULL comes back as a null pointer, which std::string must not be built
                    // from.
                    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
                };
                // An int row holding 5 becomes "int 5", so stores that differ only in kind compare
                // unequal.
                rows[text(0)] = text(1) + " " + text(2);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return rows;
}

bool store_int(const std::filesystem::path& db, const std::string& key, int value) {
    sqlite3* h = nullptr;
    // Each stage runs only if the one before succeeded, yet both handles are released on every
    // path.
    bool ok =
        sqlite3_open(db.c_str(), &h) == SQLITE_OK &&
        sqlite3_exec(h,
                     "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL "
                     "CHECK (kind IN ('int','float','text')), value)",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    if (ok)
        ok = sqlite3_prepare_v2(
                 h, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES (?, 'int', ?)", -1, &st,
                 nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, value);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return ok;
}

std::vector<std::string> analytics_names(const std::filesystem::path& file) {
    std::vector<std::string> names;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, malformed JSON yields a discarded value, which fails is_object()
        // below. Such a line keeps its place in the list as a marker, so a comparison of names
        // shows it.
        auto j = nlohmann::json::parse(line, nullptr, false);
        names.push_back(j.is_object() && j.contains("name") && j["name"].is_string()
                            ? j["name"].get<std::string>()
                            : "<not an event: " + line + ">");
    }
    return names;
}

}  // namespace testing_support
