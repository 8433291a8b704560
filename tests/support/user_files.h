// Reading and writing the files a player has, the way the sqlite3 tool and an analytics reader
// would: save.db rows and analytics.jsonl names.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One stored int; nullopt when the key was never written (or the file cannot be read).
std::optional<int> stored_int(const std::filesystem::path& db, const std::string& key);
// Every row as "kind value" by key, to compare two stores whole; empty when unreadable.
std::map<std::string, std::string> stored_values(const std::filesystem::path& db);
// Writes one int row as a player editing save.db would; creates the table when missing.
bool store_int(const std::filesystem::path& db, const std::string& key, int value);
// The event names of analytics.jsonl in their order; every line must be a JSON object.
std::vector<std::string> analytics_names(const std::filesystem::path& file);

}  // namespace testing_support
