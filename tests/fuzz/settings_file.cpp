// settings.json in the data folder: whatever it holds, the remote-settings section is taken
// whole or not at all, and a timeout taken is one the client can wait.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    using namespace std::chrono_literals;
    const platform::RemoteConfigSettings base{"http://keep.example/zb.json", 5000ms};
    platform::RemoteConfigSettings s = base;
    const auto file = fuzz::write_scratch_file("settings.json", fuzz::text(data, size));
    if (!platform::read_remote_config_settings(file, s)) {
        if (s.url != base.url || s.timeout != base.timeout) std::abort();  // a refusal is whole
    } else if (s.timeout <= 0ms || s.timeout > 120s) {
        std::abort();
    }
    return 0;
}
