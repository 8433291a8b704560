#include "engine/backend/sdl/gl_preload.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>

namespace engine {

namespace {

using GlCreateShader = unsigned (*)(unsigned type);
using GlShaderSource = void (*)(unsigned, int, const char* const*, const int*);
using GlCompileShader = void (*)(unsigned);
using GlDeleteShader = void (*)(unsigned);
constexpr unsigned kGlVertexShader = 0x8B31;

struct EglApi {
    PFNEGLQUERYSTRINGPROC QueryString = nullptr;
    PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
    PFNEGLINITIALIZEPROC Initialize = nullptr;
    PFNEGLTERMINATEPROC Terminate = nullptr;
    PFNEGLBINDAPIPROC BindAPI = nullptr;
    PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
    PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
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
           find(egl, "eglBindAPI", api.BindAPI) &&
           find(egl, "eglCreateContext", api.CreateContext) &&
           find(egl, "eglDestroyContext", api.DestroyContext) &&
           find(egl, "eglMakeCurrent", api.MakeCurrent) &&
           find(egl, "eglReleaseThread", api.ReleaseThread);
}

bool has_extension(const char* list, const char* name) {
    const std::size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

GlDriverPreload::GlDriverPreload() : thread_([this] { load(); }) {}

void GlDriverPreload::wait_for_driver() {
    driver_ready_.wait();
}

GlDriverPreload::~GlDriverPreload() {
    thread_.join();
    EglApi api;
    if (!egl_) return;
    if (load_api(egl_, api) && display_) {
        const auto display = static_cast<EGLDisplay>(display_);
        if (context_) api.DestroyContext(display, static_cast<EGLContext>(context_));
        api.Terminate(display);
    }
    dlclose(egl_);
}

void GlDriverPreload::load() {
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
    driver_started_.set_value();
    if (display_) warm_compiler();
    if (egl_) api.ReleaseThread();
}

void GlDriverPreload::warm_compiler() {
    EglApi api;
    load_api(egl_, api);
    const auto display = static_cast<EGLDisplay>(display_);
    const char* extensions = api.QueryString(display, EGL_EXTENSIONS);
    if (!has_extension(extensions, "EGL_KHR_no_config_context") ||
        !has_extension(extensions, "EGL_KHR_surfaceless_context") || !api.BindAPI(EGL_OPENGL_API))
        return;
    // The kind of context the window asks for, so the same compiler starts.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = api.CreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return;
    context_ = context;
    if (!api.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return;
    const auto create = reinterpret_cast<GlCreateShader>(api.GetProcAddress("glCreateShader"));
    const auto source = reinterpret_cast<GlShaderSource>(api.GetProcAddress("glShaderSource"));
    const auto compile = reinterpret_cast<GlCompileShader>(api.GetProcAddress("glCompileShader"));
    const auto remove = reinterpret_cast<GlDeleteShader>(api.GetProcAddress("glDeleteShader"));
    if (create && source && compile && remove) {
        const char* text = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
        const unsigned shader = create(kGlVertexShader);
        source(shader, 1, &text, nullptr);
        compile(shader);
        remove(shader);
    }
    api.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace engine
