// Runs the game: picks the window or the headless backend, opens the save store, registers the
// scenes and drives the frame loop until the player quits or --frames runs out.
#pragma once

#include "app/options.h"

namespace app {

// Returns the process exit status: 0 done, 1 nothing could run, 2 a bad input script.
int run(const Options& options);

}  // namespace app
