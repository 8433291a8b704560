#include "engine/backend/sdl/gl_preload.h"

#include <cstring>

// Only a Linux desktop loads its driver by name at the window's start; elsewhere (phones) the
// system has it loaded and this does nothing.
#if defined(__linux__) && !defined(__ANDROID__)
#define ZB_GL_PRELOAD 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#endif

namespace engine {

#ifdef ZB_GL_PRELOAD
namespace {

struct EglApi {
    PFNEGLQUERYSTRINGPROC QueryString = nullptr;
    PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
    PFNEGLINITIALIZEPROC Initialize = nullptr;
    PFNEGLTERMINATEPROC Terminate = nullptr;
    PFNEGLRELEASETHREADPROC ReleaseThread = nullptr;
};

template <typename Fn>
bool find(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
}

bool load_api(void* egl, EglApi& api) {
    return find(egl, "eglQueryString", api.QueryString) &&
           find(egl, "eglGetProcAddress", api.GetProcAddress) &&
           find(egl, "eglInitialize", api.Initialize) && find(egl, "eglTerminate", api.Terminate) &&
           find(egl, "eglReleaseThread", api.ReleaseThread);
}

bool has_extension(const char* list, const char* name) {
    const std::size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace
#endif

GlDriverPreload::GlDriverPreload() : thread_([this] { load(); }) {}

void GlDriverPreload::wait_for_driver() {
    if (thread_.joinable()) thread_.join();
}

GlDriverPreload::~GlDriverPreload() {
    wait_for_driver();
#ifdef ZB_GL_PRELOAD
    if (!egl_) return;
    EglApi api;
    if (display_ && load_api(egl_, api)) api.Terminate(static_cast<EGLDisplay>(display_));
    dlclose(egl_);
#endif
}

void GlDriverPreload::load() {
#ifdef ZB_GL_PRELOAD
    // The same library SDL opens for the window, kept as private to the process as SDL keeps it.
    egl_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    EglApi api;
    if (egl_ && load_api(egl_, api)) {
        // No window system: the driver the machine's GPU (or software GL) uses is loaded
        // without touching the display the window is being opened on.
        const char* client = api.QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        const auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            api.GetProcAddress("eglGetPlatformDisplayEXT"));
        EGLint major = 0, minor = 0;
        if (get_display && has_extension(client, "EGL_MESA_platform_surfaceless")) {
            EGLDisplay display =
                get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && api.Initialize(display, &major, &minor))
                display_ = display;
        }
    }
    if (egl_ && api.ReleaseThread) api.ReleaseThread();
#endif
}

}  // namespace engine
