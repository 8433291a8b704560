// Set before any test touches SDL: the sound goes nowhere and llvmpipe uses a fixed number of
// threads, so runs compare across machines. Values already in the environment win.
#include <cstdlib>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace {
const bool g_env_ready = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's driver modules keep their state in globals and are unloaded when the last context
    // goes; LeakSanitizer then counts that state as leaked. Keeping them loaded keeps it
    // reachable, so a real leak of ours still stands out. Missing modules are simply skipped.
    for (const char* module :
         {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(module, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
#endif
    return true;
}();
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL talks to D-Bus on X11 (screen saver, input methods); libdbus keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif
