// The body a remote-settings server answers with: whatever it holds, the reader returns values
// or a reason, never an exception, and a value left out is said.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    std::string why;
    auto values = platform::parse_config_values(fuzz::text(data, size), why);
    if (!values && why.empty()) std::abort();  // a refused answer always says why
    // Taken values come with no reason, or with the one that says what was left out.
    if (values && !why.empty() && why.find("left out") == std::string::npos) std::abort();
    return 0;
}
