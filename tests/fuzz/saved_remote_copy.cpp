// The copy of the remote settings saved by an earlier session, read back when a fetch fails:
// a client whose address cannot be used reads it at once, and whatever it holds the client
// reports cached values or defaults.
#include <cstdlib>
#include <functional>

#include "fuzz_support.h"
#include "platform/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    fuzz::write_scratch_file(platform::RemoteConfig::kFileName, fuzz::text(data, size));
    platform::RemoteConfig config(
        fuzz::scratch(), [](std::function<void()> fn) { fn(); },
        platform::RemoteConfigSettings{"unusable address", std::chrono::milliseconds(1)});
    int reports = 0;
    config.add_completion_handler([&](const platform::ConfigResponse& r) {
        ++reports;
        if (r.requestOrigin == platform::ConfigOrigin::Remote) std::abort();
    });
    config.fetch();
    if (reports != 1) std::abort();
    (void)config.get_string("OrvexId");
    return 0;
}
