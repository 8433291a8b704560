// The save store: typed int32 / float / text values by key, served from memory, kept in save.db.
// Promises: a key never written reads 0, 0.0f or ""; every change made in a frame reaches the
// database in one transaction at flush(); a damaged file is moved aside, never deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Prefs {
public:
    Prefs();  // memory only, nothing persisted (tests, benchmarks)
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Opens (or creates) the database at `file` and loads every value into memory. A file that
    // fails its integrity check is renamed aside with a timestamp, one error line says where it
    // went, and the store starts empty. A file that can be read but not written (full disk,
    // read-only folder, another owner) is read, and every later flush tries to open it for
    // writing again. A damaged write-ahead log is reported and kept aside beside a copy of the
    // save. Only one open store per file: another running copy holding it leaves this one
    // reading it and saving nothing (in_use()). Returns whether the store can save now; when it
    // cannot, it keeps working in memory.
    bool open(const std::filesystem::path& file);
    void close();  // flushes, checkpoints and closes the database
    bool is_open() const;
    bool in_use() const;  // another running copy of the game holds the file

    std::int32_t get_int(std::string_view key) const;
    float get_float(std::string_view key) const;
    const std::string& get_string(std::string_view key) const;
    void set_int(std::string_view key, std::int32_t value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);
    bool has_key(std::string_view key) const;
    void delete_key(std::string_view key);

    bool dirty() const;  // changes not yet flushed
    // Writes every change since the last flush in one transaction. Called at the end of every frame
    // that changed something, and when the app quits or goes to the background.
    void flush();
    // Folds the write-ahead log into the database; slow, so only at quit or background.
    void checkpoint();

    std::int64_t transactions() const;  // committed flush transactions, for tests

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
