#include "engine/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "engine/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Index order is the kind stored in the `kind` column.
using Value = std::variant<std::int32_t, float, std::string>;
constexpr const char* kKindNames[] = {"int", "float", "text"};
constexpr const char* kAbsentNames[] = {"0", "0.0", "\"\""};

// Lets a string_view find a std::string key without building one: reads happen every frame.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};
template <typename T>
using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;
using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

// A save we cannot read is one of these; anything else (locked, no permission, no such folder)
// is the device's fault and the file itself must not be touched.
bool is_damage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

template <typename T>
constexpr std::size_t kind_index() {
    if constexpr (std::is_same_v<T, std::int32_t>) return 0;
    if constexpr (std::is_same_v<T, float>) return 1;
    return 2;
}

bool same(std::int32_t a, std::int32_t b) {
    return a == b;
}
bool same(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool same(const std::string& a, std::string_view b) {
    return a == b;
}

std::string_view column_text(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(st, col))) : std::string_view();
}

const char* sql_type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "integer";
        case SQLITE_FLOAT:
            return "real";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "blob";
        default:
            return "null";
    }
}

// SQLite's integrity report spans lines; a log line must not.
std::string one_line(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 160)) {
        if (c == '\n') {
            out += "; ";
        } else {
            out += c;
        }
    }
    return out;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// SQLite keeps a save in up to four files; a damaged save moves aside with all of them.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

bool any_exists(const fs::path& p) {
    std::error_code ec;
    if (fs::exists(p, ec)) return true;
    for (const char* side : kSideFiles) {
        if (fs::exists(with_suffix(p, side), ec)) return true;
    }
    return false;
}

// A free save.db.broken-<time> name beside `file`, for a save kept aside.
fs::path aside_name(const fs::path& file) {
    fs::path base = with_suffix(file, ".broken-" + timestamp());
    fs::path out = base;
    for (int n = 2; any_exists(out); ++n) {
        out = with_suffix(base, fmt::format("-{}", n));
    }
    return out;
}

// "file:" address of a path, so SQLite can be asked for a read-only or frozen open.
std::string file_uri(const fs::path& p, std::string_view query) {
    std::string out = "file:";
    for (char c : p.string()) {
        if (c == '%' || c == '?' || c == '#') {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    out += query;
    return out;
}

std::uint32_t get32(const unsigned char* p, bool big_endian) {
    if (big_endian) {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               std::uint32_t(p[3]);
    }
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 |
           std::uint32_t(p[0]);
}

// SQLite's running checksum of the write-ahead log, over 8-byte steps.
void wal_checksum(bool big_endian, const unsigned char* p, std::size_t n,
                  std::array<std::uint32_t, 2>& sum) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        sum[0] += get32(p + i, big_endian) + sum[1];
        sum[1] += get32(p + i + 4, big_endian) + sum[0];
    }
}

// Saves sitting in the write-ahead log that opening will not bring back. SQLite replays the log
// only up to the first frame that fails its checksum, so a commit written after a damaged frame
// is dropped without a word. Frames of an older round of the log (other salts) and a last save
// cut short by a kill are ordinary leftovers and count for nothing. -1: the header of a log of
// ours is damaged, so everything in it is dropped. A file that never was a log counts for nothing.
int unreadable_commits(const fs::path& wal_path) {
    std::ifstream in(wal_path, std::ios::binary);
    if (!in) return 0;
    std::array<unsigned char, 32> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return 0;
    const std::uint32_t magic = get32(header.data(), true);
    const std::uint32_t page = get32(header.data() + 8, true);
    const bool big_endian = magic & 1;
    std::array<std::uint32_t, 2> sum{};
    wal_checksum(big_endian, header.data(), 24, sum);
    if ((magic & ~1u) != 0x377f0682 || page < 512 || page > 65536 || !std::has_single_bit(page))
        return 0;
    if (sum[0] != get32(header.data() + 24, true) || sum[1] != get32(header.data() + 28, true))
        return in.peek() == std::ifstream::traits_type::eof() ? 0 : -1;

    std::vector<unsigned char> frame(24 + std::size_t(page));
    const std::uint32_t salt1 = get32(header.data() + 16, true);
    const std::uint32_t salt2 = get32(header.data() + 20, true);
    bool intact = true;
    int lost = 0;
    while (in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()))) {
        const unsigned char* f = frame.data();
        if (get32(f + 8, true) != salt1 || get32(f + 12, true) != salt2) break;
        const bool commit = get32(f + 4, true) != 0;
        if (intact) {
            std::array<std::uint32_t, 2> next = sum;
            wal_checksum(big_endian, f, 8, next);
            wal_checksum(big_endian, f + 24, page, next);
            if (next[0] == get32(f + 16, true) && next[1] == get32(f + 20, true)) {
                sum = next;
                continue;
            }
            intact = false;
        }
        lost += commit;
    }
    return lost;
}

}  // namespace

struct Prefs::Impl {
    KeyMap<Value> values;
    KeySet dirty;  // keys changed since the last flush; a key missing from values is deleted
    mutable KeySet warned;  // keys already reported for a type mismatch
    std::int64_t transactions = 0;

    fs::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* erase = nullptr;
    std::set<int> failures_logged;  // write errors already reported since the last good flush
    // The values came from a look at a save we could not open for writing: every flush tries to
    // open it for writing again.
    bool read_only = false;
    bool in_use = false;    // another running copy holds the save: nothing is ever written
    int lock_fd = -1;       // our hold on save.db.lock, for the life of the open store
    int open_errno = 0;     // what the system said when the last open failed
    int open_rc = 0;        // SQLite's code for it
    bool reopened = false;  // opened for writing at last; the next good flush says so

    ~Impl() { close(); }

    // --- reads and writes in memory

    template <typename T>
    const T* find(std::string_view key) const {
        auto it = values.find(key);
        if (it == values.end()) return nullptr;
        if (const T* v = std::get_if<T>(&it->second)) return v;
        if (warned.find(key) == warned.end()) {
            constexpr std::size_t asked = kind_index<T>();
            log::warning("Prefs: [type] key \"{}\" holds {}, read as {}; using {}", key,
                         kKindNames[it->second.index()], kKindNames[asked], kAbsentNames[asked]);
            warned.emplace(key);
        }
        return nullptr;
    }

    template <typename T, typename In>
    void set(std::string_view key, In v) {
        auto it = values.find(key);
        if (it != values.end()) {
            if (const T* cur = std::get_if<T>(&it->second); cur && same(*cur, v)) return;
            it->second.template emplace<T>(v);
        } else {
            values.emplace(std::string(key), Value(std::in_place_type<T>, v));
        }
        mark_dirty(key);
    }

    void mark_dirty(std::string_view key) {
        if (dirty.find(key) == dirty.end()) dirty.emplace(key);
    }

    // --- database

    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    int prepare(const char* sql, sqlite3_stmt** st) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
    }

    // Steps a statement that returns no rows and readies it for the next use.
    int run(sqlite3_stmt* st, std::string* error) {
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && error) *error = sqlite3_errmsg(db);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc;
    }

    void finalize_all() {
        for (sqlite3_stmt** st : {&begin, &commit, &rollback, &upsert, &update, &erase}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
    }

    // Closes without touching the files: no checkpoint into a file we could not read, and its
    // write-ahead log stays where it is so it can be moved aside with it.
    void abandon_db() {
        finalize_all();
        if (!db) return;
        int on = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        db = nullptr;
    }

    enum class How { write, read, read_holding_index, read_frozen };

    // One attempt to open `file` and load it into `into`: for writing, or only to read what it
    // holds. On failure everything is closed again, `reason` says why and `damaged` tells a bad
    // file from a bad situation. A store opened only to read is closed again after loading.
    bool try_open(How how, std::string& reason, bool& damaged, KeyMap<Value>& into) {
        damaged = false;
        into.clear();
        int rc = SQLITE_OK;
        if (how == How::write) {
            rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        } else if (how == How::read_holding_index) {
            rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        } else {
            rc = sqlite3_open_v2(
                file_uri(file, how == How::read ? "?mode=ro" : "?immutable=1").c_str(), &db,
                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        }
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            // Nothing else should hold the save; a stuck lock must not freeze a frame for long.
            sqlite3_busy_timeout(db, 50);
            // With the log's index in our own memory SQLite needs no -shm file, which a full
            // disk cannot make.
            if (how == How::read_holding_index) rc = exec("PRAGMA locking_mode=EXCLUSIVE");
            if (rc == SQLITE_OK) rc = check(reason);
            if (rc == SQLITE_OK && how == How::write) rc = prepare_writes(reason);
            if (rc == SQLITE_OK) rc = load(reason, into);
        } else {
            reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        }
        open_errno = rc == SQLITE_OK || !db ? 0 : sqlite3_system_errno(db);
        open_rc = rc;
        if (rc == SQLITE_OK && how == How::write) return true;
        damaged = is_damage(rc);
        abandon_db();
        if (rc == SQLITE_OK) return true;
        into.clear();
        return false;
    }

    // What the system said about the last failed open, for the lines that explain it.
    std::string system_reason(const std::string& reason) const {
        return open_errno ? fmt::format("{}: {}", reason, std::strerror(open_errno)) : reason;
    }

    // Reads the save without writing a byte: as any reader would, then holding the log's index
    // in memory (a full disk), then as a frozen file (a folder where even the log cannot be made;
    // only while there is no log it could miss).
    bool read_only_load(std::string& reason, bool& damaged, KeyMap<Value>& into) {
        std::string first;
        for (How how : {How::read, How::read_holding_index, How::read_frozen}) {
            std::error_code ec;
            if (how == How::read_frozen && fs::file_size(with_suffix(file, "-wal"), ec) > 32 && !ec)
                break;
            if (try_open(how, reason, damaged, into)) return true;
            if (damaged) return false;
            if (first.empty()) first = reason;
        }
        reason = first;
        return false;
    }

    // Read-only checks, so a file we end up moving aside is still exactly as we found it.
    // Returns an SQLite code; SQLITE_CORRUPT also stands for "readable but not a save of ours".
    int check(std::string& reason) {
        auto fail = [&](int rc) {
            reason = sqlite3_errmsg(db);
            return rc;
        };
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        std::string problems;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::string_view row = column_text(st, 0);
            // A row breaking the kind rules is the loader's business: it skips just that row.
            if (row == "ok" || row.starts_with("CHECK constraint failed in prefs") ||
                row.starts_with("NULL value in prefs.")) {
                continue;
            }
            if (problems.empty()) problems = "integrity check: " + one_line(row);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return fail(rc);
        if (!problems.empty()) {
            reason = std::move(problems);
            return SQLITE_CORRUPT;
        }

        rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &st, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        static constexpr const char* kColumns[] = {"key", "kind", "value"};
        int n = 0;
        bool shape_ok = true;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            bool pk = sqlite3_column_int(st, 5) == (n == 0 ? 1 : 0);
            if (n >= 3 || column_text(st, 1) != kColumns[n] || !pk) shape_ok = false;
            ++n;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return fail(rc);
        if (n != 0 && (n != 3 || !shape_ok)) {
            reason = "its prefs table has other columns";
            return SQLITE_CORRUPT;
        }
        has_table = n != 0;
        return SQLITE_OK;
    }

    bool has_table = false;  // the file checked last holds a prefs table

    // Readies the file for saving: the log, the table and the statements of a flush.
    int prepare_writes(std::string& reason) {
        auto fail = [&](int rc) {
            reason = sqlite3_errmsg(db);
            return rc;
        };
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && column_text(st, 0) != "wal") {
            log::warning("Prefs: [journal] {} stays in journal mode {}; saving will be slower",
                         file.string(), column_text(st, 0));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) return fail(rc);
        // With WAL a crash can lose the last commits but never corrupts the file.
        if ((rc = exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc);
        // Folding the log into the file can take milliseconds: never in the middle of a frame,
        // only at scene changes, in the background and at quit (checkpoint()).
        if ((rc = exec("PRAGMA wal_autocheckpoint=0")) != SQLITE_OK) return fail(rc);
        rc = exec(
            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind "
            "IN ('int','float','text')), value)");
        if (rc != SQLITE_OK) return fail(rc);

        const std::pair<const char*, sqlite3_stmt**> statements[] = {
            {"BEGIN IMMEDIATE", &begin},
            {"COMMIT", &commit},
            {"ROLLBACK", &rollback},
            {"INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) ON CONFLICT(key) DO UPDATE "
             "SET kind = excluded.kind, value = excluded.value",
             &upsert},
            {"UPDATE prefs SET value = ?3 WHERE key = ?1 AND kind = ?2", &update},
            {"DELETE FROM prefs WHERE key = ?1", &erase},
        };
        for (const auto& [sql, target] : statements) {
            if ((rc = prepare(sql, target)) != SQLITE_OK) return fail(rc);
        }
        has_table = true;
        return SQLITE_OK;
    }

    int load(std::string& reason, KeyMap<Value>& into) {
        if (!has_table) return SQLITE_OK;  // a save never written to: nothing to read
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                load_row(st, into);
            }
            sqlite3_finalize(st);
        }
        if (rc != SQLITE_DONE && rc != SQLITE_OK) {
            reason = sqlite3_errmsg(db);
            return rc;
        }
        return SQLITE_OK;
    }

    void load_row(sqlite3_stmt* st, KeyMap<Value>& into) {
        std::string_view key = column_text(st, 0);
        std::string_view kind = column_text(st, 1);
        int type = sqlite3_column_type(st, 2);
        if (sqlite3_column_type(st, 0) == SQLITE_TEXT) {
            if (kind == "int" && type == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(st, 2);
                if (v >= INT32_MIN && v <= INT32_MAX) {
                    into.emplace(key, Value(std::in_place_type<std::int32_t>, std::int32_t(v)));
                    return;
                }
            } else if (kind == "float" && type == SQLITE_FLOAT) {
                into.emplace(key,
                             Value(std::in_place_type<float>, float(sqlite3_column_double(st, 2))));
                return;
            } else if (kind == "text" && type == SQLITE_TEXT) {
                into.emplace(key, Value(std::in_place_type<std::string>, column_text(st, 2)));
                return;
            }
        }
        // Left in the file untouched; a later write of the key replaces it.
        log::warning("Prefs: [skipped] key \"{}\" in {} has kind '{}' and a {} value; ignoring it",
                     key, file.string(), kind, sql_type_name(type));
    }

    // Renames the save and its side files to a free save.db.broken-<time> name.
    bool move_aside(fs::path& moved_to, std::string& error) {
        moved_to = aside_name(file);
        std::error_code ec;
        fs::rename(file, moved_to, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        // A stale log left next to a fresh database would be thrown away by SQLite, so these
        // must move too or we stop here.
        for (const char* side : kSideFiles) {
            fs::path from = with_suffix(file, side);
            if (!fs::exists(from, ec)) continue;
            fs::rename(from, with_suffix(moved_to, side), ec);
            if (ec) {
                error = fmt::format("{}: {}", from.string(), ec.message());
                return false;
            }
        }
        return true;
    }

    enum class Lock { taken, held, unavailable };

    // One running copy of the game per save: a lock on save.db.lock, held while the store is
    // open and dropped by the system however the process ends. The holder's process id is
    // written in the file so another copy can say who it is.
    Lock take_lock(std::string& holder) {
        if (lock_fd >= 0) return Lock::taken;
        const fs::path path = with_suffix(file, ".lock");
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder
        if (fd < 0) return Lock::unavailable;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            char buf[24] = {};
            ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
            for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i)
                holder += buf[i];
            ::close(fd);
            return held ? Lock::held : Lock::unavailable;
        }
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) == 0) {
            // Should this fail (a full disk), another copy's message only lacks the number.
            [[maybe_unused]] ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
        }
        lock_fd = fd;
        return Lock::taken;
    }

    void release_lock() {
        if (lock_fd < 0) return;
        ::close(lock_fd);
        lock_fd = -1;
    }

    void say_in_use(const std::string& holder) {
        in_use = true;
        read_only = false;
        log::error(
            "Prefs: [in use] {} is in use by another running copy of the game{}; this copy saves "
            "nothing",
            file.string(), holder.empty() ? "" : " (process " + holder + ")");
    }

    // A damaged log beside a good save loses its last saves when SQLite opens it; say so and
    // keep the save and its log as they were found, under the name damaged saves get.
    void check_log() {
        const fs::path wal = with_suffix(file, "-wal");
        const int lost = unreadable_commits(wal);
        if (lost == 0) return;
        const fs::path copy = aside_name(file);
        std::error_code ec;
        fs::copy_file(file, copy, ec);
        if (!ec) fs::copy_file(wal, with_suffix(copy, "-wal"), ec);
        const std::string what =
            lost < 0 ? std::string("every save in it") : fmt::format("its last {} saves", lost);
        if (ec) {
            log::error(
                "Prefs: [damaged log] {} is damaged and {} could not be read back; could not "
                "keep a copy ({})",
                wal.string(), what, ec.message());
        } else {
            log::error(
                "Prefs: [damaged log] {} is damaged and {} could not be read back; kept the save "
                "and its log as found at {}",
                wal.string(), what, copy.string());
        }
    }

    bool open(const fs::path& path) {
        close();
        values.clear();
        dirty.clear();
        warned.clear();
        failures_logged.clear();
        read_only = false;
        in_use = false;

        std::error_code ec;
        file = fs::absolute(path, ec);
        if (ec) file = path;
        const std::string name = file.filename().string();
        if (file.has_parent_path()) {
            fs::create_directories(file.parent_path(), ec);
            if (ec) {
                log::error("Prefs: [open] could not create {} ({}); keeping values in memory only",
                           file.parent_path().string(), ec.message());
                return false;
            }
        }

        std::string reason;
        bool damaged = false;
        std::string holder;
        if (take_lock(holder) == Lock::held) {
            // Still shown as saved, so the player sees the same balance.
            read_only_load(reason, damaged, values);
            say_in_use(holder);
            return false;
        }
        check_log();
        if (try_open(How::write, reason, damaged, values)) return true;
        const std::string write_reason = reason;
        // Locked by another program: it may be halfway through a change, so no reading past it.
        const int primary = open_rc & 0xff;
        if (!damaged && primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
            const std::string why = system_reason(reason);
            if (read_only_load(reason, damaged, values)) {
                read_only = true;
                log::error(
                    "Prefs: [read-only] could not open {} for writing ({}); playing on the {} "
                    "values read from it and trying to save again at every save",
                    file.string(), why, values.size());
                return false;
            }
        }
        if (!damaged) {
            log::error("Prefs: [open] could not open {} ({}); keeping values in memory only",
                       file.string(), write_reason);
            return false;
        }

        fs::path moved_to;
        std::string move_error;
        if (!move_aside(moved_to, move_error)) {
            log::error(
                "Prefs: [damaged] {} could not be read ({}) nor moved aside ({}); left it as it is "
                "and keeping values in memory only",
                name, reason, move_error);
            return false;
        }
        std::string fresh_reason;
        if (!try_open(How::write, fresh_reason, damaged, values)) {
            log::error(
                "Prefs: [damaged] {} could not be read ({}); moved it to {} but could not create a "
                "fresh one ({}); keeping values in memory only",
                name, reason, moved_to.string(), fresh_reason);
            return false;
        }
        log::error(
            "Prefs: [damaged] {} could not be read ({}); moved it to {} and started with an empty "
            "store",
            name, reason, moved_to.string());
        return true;
    }

    void write_failed(int rc, const std::string& what) {
        if (failures_logged.insert(rc & 0xff).second) {
            log::error(
                "Prefs: [write failed] could not save {} changes to {} ({}); keeping them in "
                "memory and trying again at the next save",
                dirty.size(), file.string(), what);
        }
    }

    // Binds key ?1, kind ?2 and value ?3; the strings stay alive in the maps until the reset.
    static void bind_value(sqlite3_stmt* st, const std::string& key, const Value& v) {
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, kKindNames[v.index()], -1, SQLITE_STATIC);
        if (const auto* i = std::get_if<std::int32_t>(&v)) {
            sqlite3_bind_int(st, 3, *i);
        } else if (const auto* f = std::get_if<float>(&v)) {
            sqlite3_bind_double(st, 3, double(*f));
        } else {
            const auto& s = std::get<std::string>(v);
            sqlite3_bind_text(st, 3, s.data(), int(s.size()), SQLITE_STATIC);
        }
    }

    // Writes one change inside the open transaction; returns an SQLite code.
    int write_change(const std::string& key, std::string& error) {
        auto it = values.find(key);
        if (it == values.end()) {
            sqlite3_bind_text(erase, 1, key.data(), int(key.size()), SQLITE_STATIC);
            return run(erase, &error);
        }
        // Most saves rewrite a key with its old kind. Updating only the value skips the kind
        // CHECK, whose IN list costs SQLite a temporary table on every row it checks.
        bind_value(update, key, it->second);
        int rc = run(update, &error);
        if (rc != SQLITE_DONE || sqlite3_changes(db) > 0) return rc;
        bind_value(upsert, key, it->second);
        return run(upsert, &error);
    }

    // A save we could only read: open it for writing again, quietly, since the first failure
    // was reported. The values in memory stay as they are: they started from the file and hold
    // every change since.
    bool reopen() {
        std::string holder;
        if (take_lock(holder) == Lock::held) {
            say_in_use(holder);
            return false;
        }
        KeyMap<Value> on_disk;
        std::string reason;
        bool damaged = false;
        if (!try_open(How::write, reason, damaged, on_disk)) return false;
        read_only = false;
        reopened = true;
        return true;
    }

    void flush() {
        if (dirty.empty()) return;
        if (!db && !(read_only && reopen())) {
            if (!read_only) dirty.clear();  // a store in memory only
            return;
        }
        std::string error;
        int rc = run(begin, &error);
        if (rc != SQLITE_DONE) return write_failed(rc, error);
        for (const std::string& key : dirty) {
            rc = write_change(key, error);
            if (rc != SQLITE_DONE) {
                run(rollback, nullptr);
                return write_failed(rc, error);
            }
        }
        rc = run(commit, &error);
        if (rc != SQLITE_DONE) {
            if (!sqlite3_get_autocommit(db)) run(rollback, nullptr);
            return write_failed(rc, error);
        }
        dirty.clear();
        ++transactions;
        if (!failures_logged.empty() || reopened) {
            log::info("Prefs: saving to {} works again", file.string());
            failures_logged.clear();
            reopened = false;
        }
    }

    void checkpoint() {
        if (!db) return;
        int rc =
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            log::warning("Prefs: [checkpoint] could not fold the log into {} ({})", file.string(),
                         sqlite3_errmsg(db));
        }
    }

    void close() {
        if (db || read_only) {
            flush();
            if (!dirty.empty()) {
                log::error(
                    "Prefs: [write failed] closed {} with {} changes that could not be saved",
                    file.string(), dirty.size());
            }
            read_only = false;
        }
        if (db) {
            checkpoint();
            finalize_all();
            sqlite3_close_v2(db);
            db = nullptr;
        }
        release_lock();
    }
};

Prefs::Prefs() : impl_(std::make_unique<Impl>()) {}
Prefs::~Prefs() = default;

bool Prefs::open(const std::filesystem::path& file) {
    return impl_->open(file);
}
void Prefs::close() {
    impl_->close();
}
bool Prefs::is_open() const {
    return impl_->db != nullptr;
}
bool Prefs::in_use() const {
    return impl_->in_use;
}

std::int32_t Prefs::get_int(std::string_view key) const {
    const auto* v = impl_->find<std::int32_t>(key);
    return v ? *v : 0;
}

float Prefs::get_float(std::string_view key) const {
    const auto* v = impl_->find<float>(key);
    return v ? *v : 0.0f;
}

const std::string& Prefs::get_string(std::string_view key) const {
    static const std::string empty;
    const auto* v = impl_->find<std::string>(key);
    return v ? *v : empty;
}

void Prefs::set_int(std::string_view key, std::int32_t value) {
    impl_->set<std::int32_t>(key, value);
}

void Prefs::set_float(std::string_view key, float value) {
    // SQLite stores NaN as NULL, so it could never come back; keep the last good value instead.
    if (std::isnan(value)) {
        log::warning("Prefs: [nan] key \"{}\" set to NaN; keeping its previous value", key);
        return;
    }
    impl_->set<float>(key, value);
}

void Prefs::set_string(std::string_view key, std::string_view value) {
    impl_->set<std::string>(key, value);
}

bool Prefs::has_key(std::string_view key) const {
    return impl_->values.find(key) != impl_->values.end();
}

void Prefs::delete_key(std::string_view key) {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return;
    impl_->values.erase(it);
    impl_->mark_dirty(key);
}

bool Prefs::dirty() const {
    return !impl_->dirty.empty();
}
void Prefs::flush() {
    impl_->flush();
}
void Prefs::checkpoint() {
    impl_->checkpoint();
}
std::int64_t Prefs::transactions() const {
    return impl_->transactions;
}

}  // namespace engine
