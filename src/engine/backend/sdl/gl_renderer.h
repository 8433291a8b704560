// Draws a FrameDraw with OpenGL 3.3 core (or ES 3.0 on phones, same code with another shader
// header): cameras by depth with a lit shader, then the screen list with alpha blending.
// The window and the offscreen screenshot path both use this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/draw_list.h"

namespace engine {

// Where the renderer draws: the default framebuffer of a GL context that is current on this
// thread. Owned by the renderer so that it outlives every GL object the renderer deletes.
class GlSurface {
public:
    virtual ~GlSurface() = default;
    virtual glm::ivec2 drawable_size() const = 0;
    // Several offscreen renderers may live at once (tests); each draws in its own context.
    virtual void make_current() {}
    // Nothing ever shows an offscreen frame, so nothing makes the driver wait for it: without a
    // wait, a run that draws as fast as it can queues frames (and memory) without end.
    virtual bool waits_for_each_frame() const { return false; }
};

class GlRenderer final : public Renderer {
public:
    struct Stats {
        std::uint64_t frames = 0;
        std::uint64_t texture_uploads = 0;  // engine textures, first time and on each new version
        std::uint64_t text_uploads = 0;     // text images rasterised and sent to the GPU
        std::size_t cached_texts = 0;
        int draw_calls = 0;      // in the last frame
        int meshes_drawn = 0;    // in the last frame, each camera counting its own
        int meshes_culled = 0;   // outside a camera's view, not sent
        int batches_culled = 0;  // batches of merged level geometry outside a camera's view
        int static_batches = 0;  // merged level geometry: batches now held
        int static_triangles = 0;
        std::uint64_t static_rebuilds = 0;
        bool gles = false;                   // running on an OpenGL ES context
        std::uint64_t unchanged_frames = 0;  // left out by set_skip_unchanged

        int particles_drawn = 0;  // in the last frame, each camera counting its own

        int screen_draw_calls = 0;    // of draw_calls, the screen list's (HUD, menus)
        int text_atlas_pages = 0;     // pages of text opened so far
        int scene_splits = 0;         // in the last frame: work handed to the GPU before its end
        int cameras_drawn_first = 0;  // in the last frame: over the camera under them, first
    };

    using ProcLoader = void* (*)(const char* name);

    // Null with the reason in `error` when the context lacks a function or a shader fails.
    static std::unique_ptr<GlRenderer> create(std::unique_ptr<GlSurface> surface, ProcLoader loader,
                                              std::string* error);
    ~GlRenderer() override;

    void draw(const FrameDraw& frame, const Textures& textures) override;
    // Reads the back buffer: call after draw() and before the window presents.
    bool read_pixels(int& width, int& height, std::vector<std::uint8_t>& rgba) override;

    const Stats& stats() const;
    // Waits until the GPU has drawn everything sent so far: benchmarks time whole frames.
    void finish();

    // A window whose picture has not changed need not be drawn again: with this on, draw()
    // leaves out a frame equal to the last one drawn (same lists, size and textures), at
    // most kMaxUnchangedFrames in a row, and unchanged() says so, for the caller to skip
    // presenting it too.
    static constexpr int kMaxUnchangedFrames = 30;
    void set_skip_unchanged(bool on);
    bool unchanged() const;
    void redraw_next();  // the window lost its picture (uncovered, restored)

    // Level geometry gets its crowding shade and lamp light baked in when it is merged (on by
    // default); off, merged geometry draws as its draws would one by one.
    void set_bake_light(bool on);

private:
    struct Impl;
    GlRenderer(std::unique_ptr<GlSurface> surface, std::unique_ptr<Impl> impl);
    std::unique_ptr<GlSurface> surface_;
    std::unique_ptr<Impl> impl_;  // declared after surface_, so GL objects go first
};

}  // namespace engine
