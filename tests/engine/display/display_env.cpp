// Set before any test touches SDL: the sound goes nowhere and llvmpipe uses a fixed number of
// threads, so runs compare across machines. Values already in the environment win.
#include <cstdlib>

namespace {
const bool g_env_ready = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    return true;
}();
}  // namespace
