// An --input script: a list of commands or the first bad line, never anything else.
#include <cstdlib>

#include "engine/input_script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    engine::ScriptError error;
    auto commands = engine::parse_input_script(fuzz::text(data, size), error);
    if (!commands && error.message.empty()) std::abort();
    if (commands) engine::InputScriptPlayer player(std::move(*commands));
    return 0;
}
