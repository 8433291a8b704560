// What the fuzz targets share: a quiet log and a scratch folder of their own for the readers
// that take a file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Log lines go nowhere (a warning a run would flood the fuzzer's output); captures still work.
inline void quiet_log() {
    static const bool once = [] {
        engine::log::set_quiet(true);
        return true;
    }();
    (void)once;
}

// One folder a fuzzing process, emptied before each input and removed at exit.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        // In memory where there is a tmpfs: the store syncs its file at every commit.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "zb-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        static const std::string removed = tmpl;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

inline void empty_scratch() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratch(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// Writes `bytes` as `name` in an emptied scratch folder and returns its path.
inline std::filesystem::path write_scratch_file(std::string_view name, std::string_view bytes) {
    empty_scratch();
    std::filesystem::path file = scratch() / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

}  // namespace fuzz
