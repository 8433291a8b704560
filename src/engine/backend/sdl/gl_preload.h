// Loading the GL driver is the longest single step of opening a window: software GL brings a
// whole compiler, tens of milliseconds of loading and relocating. GlDriverPreload loads it on a
// thread while the video library connects to the display, so the window's own EGL finds it
// already there. It only warms the process: nothing is drawn with it, and a failure anywhere is
// silent and changes nothing.
#pragma once

#include <thread>

namespace engine {

class GlDriverPreload {
public:
    GlDriverPreload();   // starts loading on a thread
    ~GlDriverPreload();  // waits for the thread, then lets go of what it opened
    GlDriverPreload(const GlDriverPreload&) = delete;
    GlDriverPreload& operator=(const GlDriverPreload&) = delete;

    // Until the driver is loaded and started (or has failed to): the driver starts one display
    // at a time, so the window's waits for this one.
    void wait_for_driver();

private:
    void load();
    void* egl_ = nullptr;      // libEGL, held while the display below lives
    void* display_ = nullptr;  // a display with no window system: it loads and starts the driver
    std::thread thread_;       // last: it starts once everything above exists
};

}  // namespace engine
