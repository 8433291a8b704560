// The command line: NUL bytes split the input into arguments; every list is a run, the help
// or one error line.
#include <cstdlib>
#include <vector>

#include "app/options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    std::vector<std::string> args;
    std::string_view rest = fuzz::text(data, size);
    while (!rest.empty()) {
        std::size_t nul = rest.find('\0');
        args.emplace_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    }
    app::Options options;
    std::string error;
    app::ParseResult result = app::parse_command_line(args, options, error);
    if (result == app::ParseResult::error && error.empty()) std::abort();
    if (result == app::ParseResult::run && (options.size.x <= 0 || options.size.y <= 0))
        std::abort();
    return 0;
}
