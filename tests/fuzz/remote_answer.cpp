// The body a remote-settings server answers with: whatever it holds, the reader returns values
// or a reason, and the values are safe to store and to log.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    std::string why;
    auto values = platform::parse_config_values(fuzz::text(data, size), why);
    if (values) {
        for (const auto& [key, value] : *values)
            for (char c : key + value)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    } else if (why.empty()) {
        std::abort();  // a refused answer always says why
    }
    return 0;
}
