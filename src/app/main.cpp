// zonebreach: the game's executable.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"

// Turns the arguments into options and hands them to app::run, whose result becomes the exit
// status. Help goes to stdout with status 0, a bad command line to stderr with status 2.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Options options;
    std::string error;
    switch (app::parse_command_line(args, options, error)) {
        case app::ParseResult::help:
            std::fputs(app::usage().c_str(), stdout);
            return 0;
        case app::ParseResult::error:
            std::fprintf(stderr, "zonebreach: %s\n", error.c_str());
            return 2;
        case app::ParseResult::run:
            break;
    }
    return app::run(options);
}
