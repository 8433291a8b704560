/*
 * Tests a store of typed values that are held in memory and saved to an SQLite file with a
 * write-ahead log on flush or close. Tests on disk use a folder of their own, change the store,
 * then judge the result from outside: through a second SQLite connection, from the raw bytes of
 * the file and its log, or by opening it again. Captured log lines are checked too, since trouble
 * has to be reported, and reported once. Killed processes, damaged files, locks and full disks are
 * brought about for real.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/log.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;

namespace {

// A file that does not exist gives an empty string, which callers use to tell whether there was a
// log at all.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The same seed gives the same bytes on every run, because the standard fixes the sequence of
// mt19937, so a damage case can be repeated.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(rng());
    return s;
}

int error_lines(const LogCapture& cap) {
    int n = 0;
    for (const auto& l : cap.lines())
        n += l.level == LogLevel::error;
    return n;
}

// Adds one line break per entry, so a break inside an entry shows up as an extra one. The damage
// test relies on this to prove that its report is a single line.
std::string joined(const LogCapture& cap) {
    std::string out;
    for (const auto& l : cap.lines())
        out += l.text + "\n";
    return out;
}

// A second connection to the save, the way a tool or a second process would see it.
class Sql {
public:
    explicit Sql(const fs::path& file) {
        // SQLite normally sets the handle even when opening fails, so the message can be read from
        // it and the destructor can close it.
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
        // Calls wait up to 2 s for another connection's lock before they fail.
        sqlite3_busy_timeout(db_, 2000);
    }
    ~Sql() { sqlite3_close(db_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (err ? err : "?");
        }
        // SQLite allocates the message, so it must be freed by SQLite; passing null does nothing.
        sqlite3_free(err);
    }
    // First column of the first row as text, with ?1 bound to `arg`; "<none>" when no row.
    std::string text(const char* sql, std::string_view arg = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return "<error>";
        }
        // Queries without a parameter skip the binding, which lets count share this path.
        // SQLITE_TRANSIENT makes SQLite copy the text.
        if (sqlite3_bind_parameter_count(st) > 0) {
            sqlite3_bind_text(st, 1, arg.data(), int(arg.size()), SQLITE_TRANSIENT);
        }
        std::string out = "<none>";
        if (sqlite3_step(st) == SQLITE_ROW) {
            // The text is fetched before its byte count because the conversion to text can change
            // the size. Using the count keeps what follows an embedded NUL. An SQL NULL arrives as
            // a null pointer with length 0 and becomes an empty string.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.assign(p ? p : "", std::size_t(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
        return out;
    }
    long count(const char* sql) { return std::stol(text(sql)); }

private:
    sqlite3* db_ = nullptr;
};

// Reads four bytes, highest first, as the SQLite log stores its header fields. Each passes through
// uint8_t because a negative char would widen to a number with its upper bits set and spoil the
// other bytes. The caller must make sure that at + 3 lies inside the string.
std::uint32_t be32(const std::string& b, std::size_t at) {
    auto u = [&](std::size_t i) { return std::uint32_t(std::uint8_t(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

// Commits sitting in the write-ahead log: every commit ends with one frame that records the new
// database size, tagged with the log's current salt. Counted from the file so a store that
// committed key by key cannot hide it.
int wal_commits(const fs::path& db) {
    std::string wal = read_bytes(fs::path(db) += "-wal");
    // No log, or one shorter than its 32-byte header, holds no commits.
    if (wal.size() < 32) return 0;
    // The header keeps the page size at offset 8 and the two salts at 16 and 20.
    std::size_t page = be32(wal, 8);
    std::uint32_t salt1 = be32(wal, 16), salt2 = be32(wal, 20);
    int commits = 0;
    // A frame is a 24-byte header followed by one page, so with pages of 4096 bytes the frames
    // start at 32, 4152, 8272 and so on. A last frame that was cut short is left out.
    for (std::size_t at = 32; at + 24 + page <= wal.size(); at += 24 + page) {
        // When SQLite starts the log over it changes the salts and overwrites from the top, so the
        // first frame with other salts is a leftover of earlier use and ends the count.
        if (be32(wal, at + 8) != salt1 || be32(wal, at + 12) != salt2) break;
        commits += be32(wal, at + 4) != 0;
    }
    return commits;
}

// save.db.broken-YYYYMMDD-HHMMSS, maybe with a -N counter; its side files do not count.
bool is_broken_name(std::string_view name) {
    constexpr std::string_view prefix = "save.db.broken-";
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    auto digits = [](std::string_view s) {
        return !s.empty() &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // 15 characters are eight digits, a dash and six digits. The length is tested first because
    // the later parts index and cut at fixed places; substr throws when its start lies past the
    // end.
    if (name.size() < 15 || !digits(name.substr(0, 8)) || name[8] != '-' ||
        !digits(name.substr(9, 6))) {
        return false;
    }
    name.remove_prefix(15);
    // What remains is nothing or a counter such as "-2". A tail of "-wal" fails here since its
    // letters are not digits, which keeps side files out of the count.
    return name.empty() || (name[0] == '-' && digits(name.substr(1)));
}

std::vector<fs::path> broken_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (is_broken_name(e.path().filename().string())) out.push_back(e.path());
    }
    return out;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, test name and a random number together keep parallel and repeated runs from
        // finding each other's saves.
        dir_ = fs::temp_directory_path() /
               ("zb-prefs-" + std::to_string(getpid()) + "-" + info->name() + "-" +
                std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error_code a failed clean-up is ignored and does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path db() const { return dir_ / "save.db"; }

    fs::path dir_;
};

TEST(PrefsMemory, WorksWithoutAFile) {
    Prefs p;
    EXPECT_FALSE(p.is_open());
    EXPECT_EQ(p.get_int("missing"), 0);
    EXPECT_EQ(p.get_float("missing"), 0.0f);
    EXPECT_EQ(p.get_string("missing"), "");
    EXPECT_FALSE(p.has_key("missing"));
    EXPECT_FALSE(p.dirty());

    p.set_int("lives", 3);
    p.set_string("name", "Ada");
    EXPECT_EQ(p.get_int("lives"), 3);
    EXPECT_EQ(p.get_string("name"), "Ada");
    EXPECT_TRUE(p.dirty());
    // With no file behind the store, flush just clears the dirty mark and counts no transaction.
    // The values stay readable, even after close.
    p.flush();
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(p.transactions(), 0);
    p.delete_key("lives");
    EXPECT_FALSE(p.has_key("lives"));
    EXPECT_EQ(p.get_int("lives"), 0);
    p.close();
    EXPECT_EQ(p.get_string("name"), "Ada");
}

using Typed = std::variant<std::int32_t, float, std::string>;

void set_typed(Prefs& p, const std::string& key, const Typed& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) p.set_int(key, *i);
    if (auto* f = std::get_if<float>(&v)) p.set_float(key, *f);
    if (auto* s = std::get_if<std::string>(&v)) p.set_string(key, *s);
}

void expect_typed(const Prefs& p, const std::string& key, const Typed& v) {
    SCOPED_TRACE("key " + key);
    // A fatal failure leaves this helper only; the calling test goes on with its next key.
    ASSERT_TRUE(p.has_key(key));
    if (auto* i = std::get_if<std::int32_t>(&v)) {
        EXPECT_EQ(p.get_int(key), *i);
    }
    if (auto* f = std::get_if<float>(&v)) {
        // Floats are compared by their bits, since -0.0f == 0.0f would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.get_float(key)), std::bit_cast<std::uint32_t>(*f))
            << p.get_float(key) << " vs " << *f;
    }
    if (auto* s = std::get_if<std::string>(&v)) {
        EXPECT_EQ(p.get_string(key), *s);
    }
}

TEST_F(PrefsTest, ValuesSurviveCloseAndReopen) {
    // Covers the ends of each type's range and text that is easily mangled: quotes that could end
    // an SQL string, a NUL that could end a C string, and empty text as both value and key. The
    // value with the NUL is given its length, as the constructor would otherwise stop at the NUL.
    const std::vector<std::pair<std::string, Typed>> cases = {
        {"level", 12},
        {"debt", -250},
        {"min", std::numeric_limits<std::int32_t>::min()},
        {"max", std::numeric_limits<std::int32_t>::max()},
        {"sensitivity", 0.37f},
        {"negative zero", -0.0f},
        {"far", std::numeric_limits<float>::infinity()},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", std::numeric_limits<float>::max()},
        {"name", std::string("Zoë \"Ace\" O'Neil ✓ 🎯")},
        {"motto", std::string("x'); DROP TABLE prefs;--")},
        {"empty", std::string()},
        {"nul inside", std::string("a\0b", 3)},
        {"long", std::string(100000, 'z')},
        {"it's \"quoted\"; --", std::string("key with quotes")},
        {"", std::string("empty key")},
    };
    {
        Prefs p;
        ASSERT_TRUE(p.open(db()));
        EXPECT_TRUE(p.is_open());
        for (const auto& [k, v] : cases)
            set_typed(p, k, v);
        // Checked before closing as well, so a fault in memory can be told from one in saving.
        for (const auto& [k, v] : cases)
            expect_typed(p, k, v);
        p.close();
        EXPECT_FALSE(p.is_open());
    }
    {
        Sql sql(db());
        EXPECT_EQ(sql.count("SELECT count(*) FROM prefs"), long(cases.size()));
        // Stored as real SQL types, so the file reads sensibly with any SQLite tool.
        EXPECT_EQ(sql.text("SELECT kind || ' ' || typeof(value) FROM prefs WHERE key = ?1", "debt"),
                  "int integer");
        EXPECT_EQ(sql.text("SELECT kind || ' ' || typeof(value) FROM prefs WHERE key = ?1", "far"),
                  "float real");
        EXPECT_EQ(
            sql.text("SELECT kind || ' ' || typeof(value) FROM prefs WHERE key = ?1", "motto"),
            "text text");
    }
    LogCapture cap;
    Prefs p;
    ASSERT_TRUE(p.open(db()));
    for (const auto& [k, v] : cases)
        expect_typed(p, k, v);
    EXPECT_EQ(error_lines(cap), 0);
    EXPECT_FALSE(cap.contains("[skipped]"));
}

TEST_F(PrefsTest, WrongTypeReadsAbsentAndWarnsOncePerKey) {
    Prefs p;
    ASSERT_TRUE(p.open(db()));
    p.set_string("mode", "hard");
    p.set_float("fov", 90.0f);
    p.flush();  // so the kind change below rewrites a row already in the file
    LogCapture cap;
    EXPECT_EQ(p.get_int("mode"), 0);
    EXPECT_EQ(p.get_int("mode"), 0);
    EXPECT_EQ(p.get_float("mode"), 0.0f);
    EXPECT_EQ(p.get_string("fov"), "");
    EXPECT_EQ(p.get_string("mode"), "hard");
    // Four mismatched reads give two warnings: the three of mode count once, whatever type was
    // asked for, and fov counts once. The text for mode names int because that read came first.
    EXPECT_EQ(cap.count("[type]"), 2);
    EXPECT_EQ(cap.count("key \"mode\" holds text, read as int; using 0"), 1);
    EXPECT_EQ(cap.count("key \"fov\" holds float, read as text"), 1);

    // Writing another type replaces the value, in memory and on disk.
    p.set_int("mode", 3);
    EXPECT_EQ(p.get_int("mode"), 3);
    p.close();
    Sql sql(db());
    EXPECT_EQ(sql.text("SELECT kind || ' ' || typeof(value) FROM prefs WHERE key = 'mode'"),
              "int integer");
}

TEST_F(PrefsTest, OnlyRealChangesAreWritten) {
    Prefs p;
    ASSERT_TRUE(p.open(db()));
    p.set_int("lives", 3);
    p.set_float("volume", 0.0f);
    p.set_string("name", "Ada");
    p.set_string("gone", "soon");
    p.flush();
    ASSERT_EQ(p.transactions(), 1);

    // Setting equal values and deleting a key that was never there leave the store clean, so the
    // flush below has nothing to write and the count stays at 1.
    p.set_int("lives", 3);
    p.set_float("volume", 0.0f);
    p.set_string("name", "Ada");
    p.delete_key("never written");
    EXPECT_FALSE(p.dirty());
    p.flush();
    EXPECT_EQ(p.transactions(), 1);

    p.set_float("volume", -0.0f);  // a different float, even if it compares equal
    EXPECT_TRUE(p.dirty());
    LogCapture cap;
    p.set_float("volume", std::nanf(""));
    EXPECT_EQ(cap.count("[nan] key \"volume\""), 1);
    // The sign bit shows that -0.0f is still there: the NaN was turned away with a warning and did
    // not replace it.
    EXPECT_TRUE(std::signbit(p.get_float("volume")));
    p.delete_key("gone");
    EXPECT_FALSE(p.has_key("gone"));
    p.flush();
    EXPECT_EQ(p.transactions(), 2);
    p.close();

    Sql sql(db());
    EXPECT_EQ(sql.count("SELECT count(*) FROM prefs WHERE key = 'gone'"), 0);
    // Left are lives, volume and name.
    EXPECT_EQ(sql.count("SELECT count(*) FROM prefs"), 3);
}

TEST_F(PrefsTest, AThousandWritesInAFrameAreOneTransaction) {
    {
        // Opens and closes the store once, so that creating the table is already folded into the
        // file and the log holds no commits when the counting begins.
        Prefs p;
        ASSERT_TRUE(p.open(db()));
    }
    Prefs p;
    ASSERT_TRUE(p.open(db()));
    ASSERT_EQ(wal_commits(db()), 0);
    for (int i = 0; i < 1000; ++i)
        p.set_int("stat." + std::to_string(i), i);
    p.flush();
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(p.transactions(), 1);
    // Read while p is still open, because closing the last connection normally folds the log into
    // the file and deletes it.
    EXPECT_EQ(wal_commits(db()), 1);

    Sql sql(db());
    EXPECT_EQ(sql.count("SELECT count(*) FROM prefs"), 1000);
    // The sum of 0 to 999 is 499500, so the values are checked and not only the number of rows.
    EXPECT_EQ(sql.count("SELECT sum(value) FROM prefs"), 999 * 1000 / 2);
}

// The game being killed mid-save (task killer, battery) must never cost the file or a value
// that was reported saved.
[[noreturn]] void run_saver(const fs::path& file, std::atomic<std::int64_t>& saved) {
    engine::log::set_quiet(true);
    Prefs p;
    // _exit ends the child without running the exit handlers or writing out the buffers it
    // inherited from the test program. Code 3 means the store did not open, 4 that a save failed,
    // 5 that no kill came within 20 s.
    if (!p.open(file)) _exit(3);
    // Carries on from the last saved count, so the save grows over the rounds and keys from
    // earlier rounds are checked again in later ones.
    std::int32_t i = p.has_key("count") ? p.get_int("count") + 1 : 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;; ++i) {
        p.set_int("k" + std::to_string(i), i);
        p.set_int("count", i);
        p.flush();
        if (p.dirty()) _exit(4);
        // Stored only after flush has left the store clean. A kill between the two leaves the file
        // one save ahead of the report, which is why the parent accepts a count above the reported
        // one.
        saved.store(i);
        if (std::chrono::steady_clock::now() > give_up) _exit(5);
    }
}

TEST_F(PrefsTest, SigkillDuringSavesLosesNothingReported) {
    // The number must reach the parent and outlive the killed child, so it sits in a shared
    // mapping. Ordinary memory is private to each process after fork.
    void* shared = mmap(nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* saved = new (shared) std::atomic<std::int64_t>(-1);
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(1, 50);

    std::int64_t reported = -1;  // highest value any child reported as saved
    int kills_after_a_save = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Set back to -1 so that a save from the round before is not taken for one of this round.
        saved->store(-1);
        pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) run_saver(db(), *saved);
        // Every other kill lands only once saving has begun, however slowly this machine opens
        // the store; the rest land anywhere, the opening included.
        if (round % 2 == 0) {
            // 13 of the 25 rounds wait here for a first save, which is how the 12 asked for at the
            // end can be reached on a slow machine. The deadline keeps a child that died early
            // from hanging the loop.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (saved->load() < 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // waitpid also succeeds for a child that ended by itself, so the signal has to be checked.
        // Otherwise a failed save inside run_saver would pass for a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "saver stopped by itself, exit code " << WEXITSTATUS(status);
        if (saved->load() >= 0) {
            reported = std::max(reported, saved->load());
            ++kills_after_a_save;
        }

        LogCapture cap;
        Prefs p;
        // This open also has to recover whatever the killed child left in its log.
        ASSERT_TRUE(p.open(db()));
        EXPECT_EQ(error_lines(cap), 0) << joined(cap);
        EXPECT_TRUE(broken_files(dir_).empty());
        std::int32_t count = p.has_key("count") ? p.get_int("count") : -1;
        ASSERT_GE(count, reported);
        // Each save holds "count" and its key together, so no key may be missing or ahead.
        for (std::int32_t i = 0; i <= count; ++i) {
            ASSERT_EQ(p.get_int("k" + std::to_string(i)), i);
        }
        EXPECT_FALSE(p.has_key("k" + std::to_string(count + 1)));
    }
    munmap(shared, sizeof(std::atomic<std::int64_t>));
    // Most kills must land while saving, or this test proved nothing.
    EXPECT_GE(kills_after_a_save, 12);
    RecordProperty("values_saved", int(reported + 1));
}

struct Damage {
    // Shown in failure traces and also used as the name of the case's folder, so it must be unique
    // and valid as a file name.
    const char* what;
    // Gets the path of a save that does not exist yet and must leave a damaged or foreign one
    // there.
    std::function<void(const fs::path&)> make;
};

// Each row carries 300 characters, so the 200 rows used below come to about 60 kB, enough for the
// case that needs more than four pages of 4096 bytes.
void make_real_save(const fs::path& file, int rows) {
    Prefs p;
    ASSERT_TRUE(p.open(file));
    for (int i = 0; i < rows; ++i)
        p.set_string("row" + std::to_string(i), std::string(300, 'r'));
    p.close();
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndStoreStartsEmpty) {
    const std::vector<Damage> cases = {
        {"text", [](const fs::path& f) { write_bytes(f, "this is not a database\n"); }},
        {"random bytes with a stale log",
         [](const fs::path& f) {
             write_bytes(f, random_bytes(8192, 1));
             write_bytes(fs::path(f) += "-wal", random_bytes(5000, 2));
         }},
        {"sqlite header then noise",
         [](const fs::path& f) {
             // The explicit 16 keeps the NUL that ends the signature. With 4080 bytes of noise the
             // file is 4096 bytes long.
             write_bytes(f, std::string("SQLite format 3\0", 16) + random_bytes(4080, 3));
         }},
        {"pages overwritten",
         [](const fs::path& f) {
             make_real_save(f, 200);
             std::string b = read_bytes(f);
             ASSERT_GT(b.size(), 4u * 4096);
             std::string noise = random_bytes(2 * 4096, 4);
             // Overwrites 8192 bytes after the first 4096, so the file still begins with its
             // genuine database header.
             b.replace(4096, noise.size(), noise);
             write_bytes(f, b);
         }},
        {"cut in half",
         [](const fs::path& f) {
             make_real_save(f, 200);
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"another program's table",
         [](const fs::path& f) {
             Sql sql(f);
             // A sound SQLite file whose prefs table has other columns is handled like damage: it
             // is moved aside whole.
             sql.exec("CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', 1)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = dir_ / c.what;
        fs::create_directories(dir);
        const fs::path file = dir / "save.db";
        c.make(file);
        // Read before the store touches anything, so that the file moved aside, and its log if
        // there was one, can be compared byte for byte.
        const std::string original = read_bytes(file);
        const std::string original_wal = read_bytes(fs::path(file) += "-wal");

        LogCapture cap;
        {
            Prefs p;
            // open succeeds in spite of the damage, because a new empty store takes the place of
            // the old file.
            ASSERT_TRUE(p.open(file));
            EXPECT_TRUE(p.is_open());
            EXPECT_FALSE(p.has_key("row0"));
            EXPECT_FALSE(p.has_key("a"));
            // Not flushed here: the value has to be saved when p goes out of scope, which the
            // second open below checks.
            p.set_int("after", 7);
        }
        auto broken = broken_files(dir);
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_EQ(read_bytes(broken[0]), original);
        if (!original_wal.empty()) {
            EXPECT_EQ(read_bytes(fs::path(broken[0]) += "-wal"), original_wal);
        }
        ASSERT_EQ(error_lines(cap), 1);
        EXPECT_EQ(joined(cap).find('\n'), joined(cap).size() - 1) << "one line, please";
        EXPECT_EQ(cap.count("Prefs: [damaged] save.db could not be read ("), 1);
        EXPECT_EQ(
            cap.count("moved it to " + broken[0].string() + " and started with an empty store"), 1);

        cap.clear();
        Prefs p;
        ASSERT_TRUE(p.open(file));
        EXPECT_EQ(p.get_int("after"), 7);
        EXPECT_EQ(error_lines(cap), 0);
    }
}

TEST_F(PrefsTest, RepeatedDamageKeepsEveryBrokenFile) {
    // The time in a broken file's name is only exact to the second, and these rounds can fall
    // within one. The counter at the end of the name then has to keep the files apart.
    for (int i = 0; i < 3; ++i) {
        write_bytes(db(), "garbage number " + std::to_string(i));
        Prefs p;
        ASSERT_TRUE(p.open(db()));
    }
    auto broken = broken_files(dir_);
    ASSERT_EQ(broken.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& b : broken)
        contents.push_back(read_bytes(b));
    // A directory is listed in no fixed order, hence the sort.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"garbage number 0", "garbage number 1",
                                                  "garbage number 2"}));
}

TEST_F(PrefsTest, BadRowsAreSkippedAndLeftInTheFile) {
    make_real_save(db(), 1);
    {
        Sql sql(db());
        // Check constraints are switched off so that rows breaking the table's rules can be
        // inserted at all.
        sql.exec(
            "PRAGMA ignore_check_constraints = ON;"
            "INSERT INTO prefs VALUES('bool', 'bool', 1), ('digits', 'int', '12'),"
            "('nothing', 'float', NULL), ('wide', 'int', 5000000000), ('bytes', 'text', x'00ff')");
    }
    LogCapture cap;
    Prefs p;
    ASSERT_TRUE(p.open(db()));
    EXPECT_EQ(p.get_string("row0"), std::string(300, 'r'));
    // Each of the five is bad in its own way: an unknown kind, text under int, NULL under float, a
    // number beyond 32 bits, and a blob under text. The good row0 beside them is still read.
    EXPECT_EQ(cap.count("[skipped]"), 5);
    for (const char* key : {"bool", "digits", "nothing", "wide", "bytes"}) {
        EXPECT_EQ(cap.count("[skipped] key \"" + std::string(key) + "\""), 1) << key;
        EXPECT_FALSE(p.has_key(key)) << key;
    }
    EXPECT_EQ(error_lines(cap), 0);
    EXPECT_TRUE(broken_files(dir_).empty());
    p.set_int("digits", 12);  // a write of the key replaces the bad row
    p.close();
    Sql sql(db());
    // Six are row0 and the five inserted rows. Setting digits replaced its row, and the other four
    // bad ones were left in place.
    EXPECT_EQ(sql.count("SELECT count(*) FROM prefs"), 6);
    EXPECT_EQ(sql.text("SELECT typeof(value) FROM prefs WHERE key = 'digits'"), "integer");
}

TEST_F(PrefsTest, FileThatCannotBeOpenedIsLeftAlone) {
    // A healthy save that is merely locked by someone else must not be taken for damage.
    {
        Sql sql(db());
        sql.exec(
            "PRAGMA journal_mode = DELETE; CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT "
            "NULL, value); INSERT INTO prefs VALUES('lives', 'int', 4)");
    }
    const std::string original = read_bytes(db());
    {
        Sql locker(db());
        // In this journal mode an exclusive transaction shuts out readers too, so the store cannot
        // look at the values at all.
        locker.exec("BEGIN EXCLUSIVE");
        LogCapture cap;
        Prefs p;
        EXPECT_FALSE(p.open(db()));
        EXPECT_FALSE(p.is_open());
        EXPECT_EQ(cap.count("Prefs: [open] could not open"), 1);
        EXPECT_FALSE(cap.contains("[damaged]"));
        p.set_int("lives", 5);  // still a working store, in memory
        EXPECT_EQ(p.get_int("lives"), 5);
        locker.exec("ROLLBACK");
    }
    EXPECT_TRUE(broken_files(dir_).empty());
    // Neither the refused open nor the 5 set in memory may have changed a byte of the file.
    EXPECT_EQ(read_bytes(db()), original);
    {
        Prefs p;
        ASSERT_TRUE(p.open(db()));
        EXPECT_EQ(p.get_int("lives"), 4);
    }

    const fs::path folder = dir_ / "folder" / "save.db";
    // Makes save.db itself a folder, which can never be opened as a database file.
    fs::create_directories(folder);
    LogCapture cap;
    Prefs p;
    EXPECT_FALSE(p.open(folder));
    EXPECT_EQ(cap.count("Prefs: [open] could not open"), 1);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(broken_files(folder.parent_path()).empty());
}

TEST_F(PrefsTest, OpenCreatesMissingFolders) {
    // Both folders above the file are missing, and one has a space in its name.
    const fs::path file = dir_ / "user" / "slot 1" / "save.db";
    {
        Prefs p;
        ASSERT_TRUE(p.open(file));
        p.set_float("gamma", 2.2f);
    }
    EXPECT_TRUE(fs::exists(file));
    Prefs p;
    ASSERT_TRUE(p.open(file));
    EXPECT_EQ(p.get_float("gamma"), 2.2f);
}

// Restores the file size limit even when an assertion leaves the test early.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // becomes an ordinary write error that SQLite can report.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action_);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        // Only the soft limit is lowered. Without privileges a process cannot raise its hard limit
        // again, so lift could not undo that.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { lift(); }
    // Called by the repair and again by the destructor; the flag makes the second call do nothing.
    // The limit goes back up before the signal action is restored, so no write in between can end
    // the process.
    void lift() {
        if (lifted_) return;
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &old_action_, nullptr);
        lifted_ = true;
    }

private:
    rlimit old_{};
    struct sigaction old_action_ {};
    bool lifted_ = false;
};

TEST_F(PrefsTest, FailedSaveKeepsChangesAndRetries) {
    struct Failure {
        const char* what;
        std::function<std::function<void()>(const fs::path&)> start;  // returns the repair
    };
    const std::vector<Failure> cases = {
        {"another connection holds the write lock",
         [](const fs::path& f) -> std::function<void()> {
             // A std::function must be copyable and Sql is not, hence the shared_ptr. It also
             // keeps the connection open, and with it the lock, until the repair has run.
             auto locker = std::make_shared<Sql>(f);
             locker->exec("BEGIN EXCLUSIVE");
             return [locker] { locker->exec("ROLLBACK"); };
         }},
        {"the disk refuses to grow the file",
         [](const fs::path& f) -> std::function<void()> {
             // The limit applies to each file by itself, so the log cannot take the 256 kB text
             // saved below any more than the database can.
             auto limit = std::make_shared<FileSizeLimit>(fs::file_size(f) + 4096);
             return [limit] { limit->lift(); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Each case starts without a save, so the file of the case before has to go together with
        // its log and shared memory file.
        for (const char* side : {"", "-wal", "-shm"})
            fs::remove(fs::path(db()) += side, ec);
        Prefs p;
        ASSERT_TRUE(p.open(db()));
        p.set_int("lives", 1);
        p.flush();
        // Folds the log into the file, so the size read by the disk case includes the first save.
        p.checkpoint();
        ASSERT_EQ(p.transactions(), 1);

        auto repair = c.start(db());
        p.set_int("lives", 2);
        p.set_string("replay", std::string(256 * 1024, 'x'));
        p.delete_key("nothing");
        LogCapture cap;
        p.flush();
        // A second failing flush must add no second error line, or a game that flushes often would
        // fill its log.
        p.flush();
        EXPECT_TRUE(p.dirty());
        EXPECT_EQ(p.transactions(), 1);
        EXPECT_EQ(p.get_int("lives"), 2);
        // The 2 changes are lives and replay. Deleting a key that was not there does not count.
        EXPECT_EQ(cap.count("Prefs: [write failed] could not save 2 changes"), 1);
        EXPECT_EQ(error_lines(cap), 1);

        repair();
        p.flush();
        EXPECT_FALSE(p.dirty());
        // Both kept changes go out together, as the second transaction.
        EXPECT_EQ(p.transactions(), 2);
        EXPECT_TRUE(cap.contains("works again"));
        p.close();

        Sql sql(db());
        EXPECT_EQ(sql.text("SELECT value FROM prefs WHERE key = 'lives'"), "2");
        EXPECT_EQ(sql.count("SELECT length(value) FROM prefs WHERE key = 'replay'"), 256 * 1024);
    }
}

// Leaves `value` for `key` in the write-ahead log only, as a game killed after a save would.
void leave_in_log(const fs::path& file, const char* key, int value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    int on = 1;
    // Two settings are needed to leave the log behind on closing: this one keeps the file from
    // being deleted, the next keeps its content from being folded into the database.
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const std::string sql =
        "UPDATE prefs SET value = " + std::to_string(value) + " WHERE key = '" + key + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Holds only if the log had no commits before, as after a store was closed normally, so that
    // the update is its single commit.
    ASSERT_EQ(wal_commits(file), 1);
}

// Saves exactly two values, a number the tests expect in the log line about values read. Closing
// folds them into the main file, leaving the log free for leave_in_log.
void make_coins_save(const fs::path& file, int coins) {
    Prefs p;
    ASSERT_TRUE(p.open(file));
    p.set_int("TotalCoins", coins);
    p.set_string("OrvexId", "1234567");
    p.close();
}

// A save that can be read but not written is played on from memory, saved as soon as it can be,
// and left exactly as it was until then.
TEST_F(PrefsTest, SaveThatCannotBeWrittenIsReadAndSavedWhenItCanBe) {
    struct Situation {
        const char* what;
        int coins_in_log;  // 0: the last save was folded into the file
        // Makes saving impossible; returns the repair.
        std::function<std::function<void()>(const fs::path&)> start;
    };
    auto side_files_blocked = [](const fs::path& f) -> std::function<void()> {
        // What a read-only folder does to SQLite's side files, whoever the user is.
        for (const char* side : {"-wal", "-shm"})
            fs::create_directory(fs::path(f) += side);
        // Holds its own copy of the path, so the repair does not depend on the caller's variable.
        return [f] {
            for (const char* side : {"-wal", "-shm"})
                fs::remove(fs::path(f) += side);
        };
    };
    auto disk_full = [](const fs::path&) -> std::function<void()> {
        // Not a byte more may be written anywhere, as on a full file system.
        auto limit = std::make_shared<FileSizeLimit>(0);
        return [limit] { limit->lift(); };
    };
    const std::vector<Situation> cases = {
        {"no side file can be made", 0, side_files_blocked},
        {"the disk is full", 0, disk_full},
        {"the disk is full and the last save is in the log", 1785, disk_full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = dir_ / c.what;
        const fs::path file = dir / "save.db";
        fs::create_directories(dir);
        make_coins_save(file, 777);
        if (c.coins_in_log) leave_in_log(file, "TotalCoins", c.coins_in_log);
        const std::string before = read_bytes(file);
        // When the log holds a newer save, that is the one to show: 1785 and not the 777 in the
        // main file.
        const int coins = c.coins_in_log ? c.coins_in_log : 777;

        LogCapture cap;
        auto repair = c.start(file);
        Prefs p;
        // Reports false because nothing can be saved, although the values have been read and can
        // be used.
        EXPECT_FALSE(p.open(file));
        EXPECT_FALSE(p.is_open());
        EXPECT_EQ(p.get_int("TotalCoins"), coins);
        EXPECT_EQ(p.get_string("OrvexId"), "1234567");
        ASSERT_EQ(error_lines(cap), 1) << joined(cap);
        EXPECT_EQ(
            cap.count("Prefs: [read-only] could not open " + file.string() + " for writing ("), 1)
            << joined(cap);
        EXPECT_EQ(cap.count("playing on the 2 values read from it"), 1);

        p.set_int("TotalCoins", coins + 595);
        for (int frame = 0; frame < 3; ++frame)
            p.flush();
        EXPECT_TRUE(p.dirty());
        EXPECT_EQ(error_lines(cap), 1) << "said once";
        EXPECT_EQ(p.get_int("TotalCoins"), coins + 595);

        repair();
        // Compared before the next flush, since from the repair on the store is free to write.
        EXPECT_EQ(read_bytes(file), before) << "untouched while it could not be saved";
        p.set_int("TotalCoins", coins + 1215);
        // open is not called again: this flush opens the file for writing and saves, after which
        // is_open turns true.
        p.flush();
        EXPECT_FALSE(p.dirty());
        EXPECT_TRUE(p.is_open());
        EXPECT_EQ(cap.count("Prefs: saving to " + file.string() + " works again"), 1);
        p.close();
        EXPECT_EQ(error_lines(cap), 1);
        EXPECT_TRUE(broken_files(dir).empty());
        Sql sql(file);
        // The last value set wins: 777 + 1215 = 1992, or 1785 + 1215 = 3000 for the case with the
        // log.
        EXPECT_EQ(sql.text("SELECT value FROM prefs WHERE key = 'TotalCoins'"),
                  std::to_string(coins + 1215));
    }
}

TEST_F(PrefsTest, ReadOnlyFolderOfAnotherOwnerIsReadAndChangesStayInMemory) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes through folder permissions";
    make_coins_save(db(), 777);
    fs::permissions(db(), fs::perms::owner_read);
    // The folder can still be listed and entered, but no new file can be made in it, so SQLite
    // cannot create its side files.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    LogCapture cap;
    {
        Prefs p;
        EXPECT_FALSE(p.open(db()));
        EXPECT_EQ(p.get_int("TotalCoins"), 777);
        EXPECT_EQ(cap.count("[read-only]"), 1) << joined(cap);
        p.set_int("TotalCoins", 800);
        p.flush();
        EXPECT_TRUE(p.dirty());
    }
    // Logged when p is destroyed at the end of the block above, with its one change still unsaved.
    EXPECT_EQ(cap.count("Prefs: [write failed] closed " + db().string() +
                        " with 1 changes that could not be saved"),
              1);
    // Write permission is given back so that TearDown can delete what is in the folder.
    fs::permissions(dir_, fs::perms::owner_all);
}

TEST_F(PrefsTest, OneOpenStorePerSave) {
    Prefs first;
    ASSERT_TRUE(first.open(db()));
    first.set_int("TotalCoins", 595);
    first.flush();

    LogCapture cap;
    Prefs second;
    // Both stores live in one process here, so the guard has to work inside a process too, and the
    // message below names this very process.
    EXPECT_FALSE(second.open(db()));
    EXPECT_TRUE(second.in_use());
    EXPECT_FALSE(first.in_use());
    EXPECT_EQ(second.get_int("TotalCoins"), 595);  // what the player has, shown
    ASSERT_EQ(error_lines(cap), 1);
    EXPECT_EQ(cap.count("Prefs: [in use] " + db().string() +
                        " is in use by another running copy of the game (process " +
                        std::to_string(getpid()) + "); this copy saves nothing"),
              1)
        << joined(cap);

    second.set_int("TotalCoins", 620);
    second.flush();
    first.set_int("TotalCoins", 595 + 620);
    first.close();
    second.flush();  // even with the first copy gone, it never writes its stale balance
    second.close();
    EXPECT_EQ(error_lines(cap), 1);

    Prefs third;
    ASSERT_TRUE(third.open(db()));
    EXPECT_FALSE(third.in_use());
    // 1215 is the first store's balance; 620 here would mean that the second one had written.
    EXPECT_EQ(third.get_int("TotalCoins"), 1215);
}

// A byte of the first saved page in the log: after the log's 32-byte header and the frame's own.
constexpr std::size_t kFirstPageByte = 32 + 24 + 10;

TEST_F(PrefsTest, DamagedLogIsReportedAndKeptAside) {
    make_coins_save(db(), 777);
    leave_in_log(db(), "TotalCoins", 888);
    const fs::path wal = fs::path(db()) += "-wal";
    std::string bytes = read_bytes(wal);
    // Changes offset 66, which lies in the page of the first frame, so that frame's checksum no
    // longer fits. Each checksum in the log builds on the one before, so SQLite stops reading
    // there.
    bytes[kFirstPageByte] ^= 0x5a;
    write_bytes(wal, bytes);
    const std::string original = read_bytes(db());

    LogCapture cap;
    {
        Prefs p;
        // Opening still succeeds, because the main file is sound and only the save held in the log
        // is lost.
        ASSERT_TRUE(p.open(db()));
        EXPECT_EQ(p.get_int("TotalCoins"), 777);  // SQLite cannot bring the damaged save back
        p.set_int("TotalCoins", 800);
    }
    auto broken = broken_files(dir_);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(read_bytes(broken[0]), original);
    // bytes is the log with the changed byte, so the copy must show the damage just as it was
    // found.
    EXPECT_EQ(read_bytes(fs::path(broken[0]) += "-wal"), bytes);
    ASSERT_EQ(error_lines(cap), 1) << joined(cap);
    EXPECT_EQ(cap.count("Prefs: [damaged log] " + wal.string() +
                        " is damaged and its last 1 saves could not be read back; kept the save "
                        "and its log as found at " +
                        broken[0].string()),
              1)
        << joined(cap);

    cap.clear();
    Prefs p;
    ASSERT_TRUE(p.open(db()));
    // The new value went to save.db itself: the store carried on with that file while the copies
    // lie beside it.
    EXPECT_EQ(p.get_int("TotalCoins"), 800);
    EXPECT_EQ(error_lines(cap), 0) << joined(cap);
}

}  // namespace
