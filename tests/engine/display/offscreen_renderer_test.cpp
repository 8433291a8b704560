// The GL renderer drawing into an offscreen context (SDL's offscreen driver over EGL): what a
// player would see, read back pixel by pixel.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/backend/sdl/offscreen.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/log.h"

namespace {

using engine::CameraDraw;
using engine::Colour;
using engine::FrameDraw;
using engine::MeshDraw;
using engine::MeshKind;
using engine::Rect;
using engine::ScreenDraw;
using engine::TextAlign;

constexpr int kW = 320, kH = 180;
const Colour kClear{0.1f, 0.2f, 0.3f, 1.0f};

struct Shot {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;

    glm::ivec4 at(int x, int y) const {
        const std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    bool bright(int x, int y) const {
        const glm::ivec4 c = at(x, y);
        return c.r > 200 && c.g > 200 && c.b > 200;
    }
    // Bounding box (x0, y0, x1, y1) of bright pixels; x0 > x1 when there are none.
    glm::ivec4 bright_box(int& count) const {
        glm::ivec4 box{w, h, -1, -1};
        count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (bright(x, y)) {
                    ++count;
                    box = {std::min(box.x, x), std::min(box.y, y), std::max(box.z, x),
                           std::max(box.w, y)};
                }
        return box;
    }
};

::testing::AssertionResult near_colour(glm::ivec4 got, glm::ivec3 want, int tolerance = 3) {
    const glm::ivec3 d = glm::abs(glm::ivec3(got) - want);
    if (d.x <= tolerance && d.y <= tolerance && d.z <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.x << ", "
           << want.y << ", " << want.z << ")";
}

glm::ivec3 bytes(Colour c) {
    return glm::ivec3(glm::round(glm::vec3(c) * 255.0f));
}

CameraDraw camera(glm::vec3 eye, glm::vec3 target = {0, 0, 0}, float aspect = float(kW) / kH) {
    CameraDraw c;
    const glm::vec3 up = std::abs(eye.x - target.x) + std::abs(eye.z - target.z) < 1e-3f
                             ? glm::vec3(0, 0, -1)
                             : glm::vec3(0, 1, 0);
    c.view = glm::lookAt(eye, target, up);
    c.projection = glm::perspective(glm::radians(60.0f), aspect, 0.1f, 100.0f);
    c.clear_colour = kClear;
    return c;
}

ScreenDraw quad(Rect r, Colour colour) {
    ScreenDraw d;
    d.rect = r;
    d.colour = colour;
    return d;
}

ScreenDraw text(Rect r, std::string s, float px, TextAlign align = TextAlign::centre,
                bool bold = false) {
    ScreenDraw d;
    d.kind = ScreenDraw::Kind::text;
    d.rect = r;
    d.text = std::move(s);
    d.font_px = px;
    d.align = align;
    d.bold = bold;
    return d;
}

// The scene of the first test: a red box ahead, a blue corner quad, white text on a dark quad.
FrameDraw sample_frame() {
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.cameras.push_back(camera({0, 0, 3}));
    MeshDraw box;
    box.colour = {1, 0, 0, 1};
    f.meshes.push_back(box);
    f.screen.push_back(quad({250, 10, 60, 40}, {0, 0, 1, 1}));
    f.screen.push_back(quad({20, 120, 140, 45}, {0.1f, 0.1f, 0.1f, 1}));
    f.screen.push_back(text({20, 120, 140, 45}, "Zone 42", 24));
    return f;
}

class OffscreenRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_ = engine::make_offscreen_gl_renderer({kW, kH});
        ASSERT_TRUE(renderer_) << "no offscreen OpenGL context (EGL with Mesa is needed)";
    }

    Shot draw(const FrameDraw& f) {
        renderer_->draw(f, textures_);
        Shot s;
        EXPECT_TRUE(renderer_->read_pixels(s.w, s.h, s.rgba));
        EXPECT_EQ(s.w, kW);
        EXPECT_EQ(s.h, kH);
        return s;
    }

    std::unique_ptr<engine::GlRenderer> renderer_;
    engine::Textures textures_;
};

TEST_F(OffscreenRenderer, DrawsTheLitBoxTheQuadsAndTheText) {
    const Shot s = draw(sample_frame());
    ASSERT_EQ(s.rgba.size(), std::size_t(kW) * kH * 4);

    // The box is dead ahead, its front face half lit by the default light from above.
    const glm::ivec4 centre = s.at(kW / 2, kH / 2);
    EXPECT_GT(centre.r, 100);
    EXPECT_LT(centre.r, 250);  // lit, so neither full red nor ambient black
    EXPECT_LT(centre.g, 30);
    EXPECT_LT(centre.b, 30);

    // The blue quad fills its rectangle exactly; the pixel next to it is the sky.
    for (int y = 11; y < 49; y += 3)
        for (int x = 251; x < 309; x += 3)
            ASSERT_TRUE(near_colour(s.at(x, y), {0, 0, 255}, 1));
    EXPECT_TRUE(near_colour(s.at(248, 30), bytes(kClear), 1));
    EXPECT_TRUE(near_colour(s.at(280, 51), bytes(kClear), 1));

    // Text: bright pixels, all inside the dark quad, whose corners stay dark.
    int count = 0;
    const glm::ivec4 box = s.bright_box(count);
    EXPECT_GT(count, 40);
    EXPECT_GE(box.x, 20);
    EXPECT_GE(box.y, 120);
    EXPECT_LE(box.z, 160);
    EXPECT_LE(box.w, 165);
    EXPECT_TRUE(near_colour(s.at(22, 122), {26, 26, 26}, 1));
    EXPECT_TRUE(near_colour(s.at(157, 162), {26, 26, 26}, 1));

    // Where nothing is drawn the camera's clear colour shows, with an opaque alpha.
    for (glm::ivec2 p : {glm::ivec2(5, 5), glm::ivec2(300, 170), glm::ivec2(200, 100)}) {
        EXPECT_TRUE(near_colour(s.at(p.x, p.y), bytes(kClear), 1)) << p.x << "," << p.y;
        EXPECT_EQ(s.at(p.x, p.y).a, 255);
    }
}

TEST_F(OffscreenRenderer, LightingFollowsTheLightAndTheUnlitFlag) {
    struct Case {
        const char* name;
        glm::vec3 direction;
        float ambient;
        bool unlit;
        int red;
    };
    const Case cases[] = {
        {"light straight onto the face", {0, 0, -1}, 0.35f, false, 255},
        {"light from behind: ambient only", {0, 0, 1}, 0.35f, false, 89},
        {"no ambient, from behind: black", {0, 0, 1}, 0.0f, false, 0},
        {"grazing at 60 degrees", {0, -std::sqrt(3.0f) / 2, -0.5f}, 0.0f, false, 128},
        {"unlit ignores the light", {0, 0, 1}, 0.0f, true, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDraw f = sample_frame();
        f.screen.clear();
        f.light.direction = c.direction;
        f.light.ambient = c.ambient;
        f.meshes[0].unlit = c.unlit;
        const Shot s = draw(f);
        EXPECT_TRUE(near_colour(s.at(kW / 2, kH / 2), {c.red, 0, 0}, 3));
    }
}

TEST_F(OffscreenRenderer, CamerasDrawByDepthInTheirViewportsAndLayers) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    CameraDraw top = camera({0, 0, 3});
    top.depth = 1;
    top.viewport = {0, 0, 1, 0.5f};  // top half: the viewport's origin is the top-left corner
    top.clear_colour = {0, 1, 0, 1};
    top.culling_mask = 1;
    CameraDraw full = camera({0, 0, 3});
    full.depth = 0;
    full.clear_colour = {1, 0, 0, 1};
    full.culling_mask = 1;
    CameraDraw right = camera({0, 0, 3}, {0, 0, 0}, 160.0f / kH);
    right.depth = 2;
    right.viewport = {0.5f, 0, 0.5f, 1};
    right.clear_colour_buffer = false;  // draws over what the others left
    right.culling_mask = 2;
    f.cameras = {top, right, full};  // listed out of depth order on purpose

    MeshDraw marker;
    marker.colour = {1, 1, 0, 1};
    marker.unlit = true;
    marker.layer_bit = 2;  // only the right camera shows it
    marker.model = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    f.meshes.push_back(marker);

    const Shot s = draw(f);
    EXPECT_TRUE(near_colour(s.at(80, 20), {0, 255, 0}));     // top camera over the full one
    EXPECT_TRUE(near_colour(s.at(80, 160), {255, 0, 0}));    // full camera below it
    EXPECT_TRUE(near_colour(s.at(80, 90), {255, 0, 0}));     // the marker is not on layer 1
    EXPECT_TRUE(near_colour(s.at(240, 90), {255, 255, 0}));  // centre of the right viewport
    EXPECT_TRUE(near_colour(s.at(240, 20), {0, 255, 0}));    // kept: no colour clear
    EXPECT_TRUE(near_colour(s.at(240, 160), {255, 0, 0}));
    EXPECT_TRUE(near_colour(s.at(200, 90), {255, 0, 0}));  // the marker is small
}

TEST_F(OffscreenRenderer, ARoundViewDrawsOnlyInsideItsCircle) {
    // A full camera in red; a round one over the right half (160 x 180 pixels: the ellipse
    // centred at (240, 90)) shows a box on its own layer that would fill the whole viewport.
    FrameDraw f;
    f.screen_size = {kW, kH};
    CameraDraw full = camera({0, 0, 3});
    full.clear_colour = {1, 0, 0, 1};
    full.culling_mask = 1;
    CameraDraw round = camera({0, 0, 3}, {0, 0, 0}, 160.0f / kH);
    round.depth = 1;
    round.viewport = {0.5f, 0, 0.5f, 1};
    round.shape = engine::ViewShape::round;
    round.clear_colour = {0, 1, 0, 1};
    round.culling_mask = 2;
    f.cameras = {full, round};
    MeshDraw wide;
    wide.colour = {1, 1, 0, 1};
    wide.unlit = true;
    wide.layer_bit = 2;
    wide.model = glm::scale(glm::mat4(1.0f), glm::vec3(20.0f, 20.0f, 0.1f));
    f.meshes.push_back(wide);

    const Shot s = draw(f);
    EXPECT_TRUE(near_colour(s.at(240, 90), {255, 255, 0}));  // inside the circle
    EXPECT_TRUE(near_colour(s.at(240, 5), {255, 255, 0}));   // near its top, still inside
    for (glm::ivec2 corner :
         {glm::ivec2(165, 5), glm::ivec2(315, 5), glm::ivec2(165, 175), glm::ivec2(315, 175)})
        EXPECT_TRUE(near_colour(s.at(corner.x, corner.y), {255, 0, 0}))
            << corner.x << ", " << corner.y;              // the corners keep the picture beneath
    EXPECT_TRUE(near_colour(s.at(80, 90), {255, 0, 0}));  // the box is not on the full one's layer

    // A small box: the circle around it is the round camera's clear colour, or, without a
    // clear of its own, what lay beneath.
    f.meshes[0].model = glm::scale(glm::mat4(1.0f), glm::vec3(0.3f));
    const Shot cleared = draw(f);
    EXPECT_TRUE(near_colour(cleared.at(240, 90), {255, 255, 0}));
    EXPECT_TRUE(near_colour(cleared.at(240, 20), {0, 255, 0}));
    EXPECT_TRUE(near_colour(cleared.at(165, 5), {255, 0, 0}));
    f.cameras[1].clear_colour_buffer = false;
    const Shot kept = draw(f);
    EXPECT_TRUE(near_colour(kept.at(240, 90), {255, 255, 0}));
    EXPECT_TRUE(near_colour(kept.at(240, 20), {255, 0, 0}));
}

TEST_F(OffscreenRenderer, EveryMeshKindShowsItsFrontFaces) {
    struct Case {
        const char* name;
        glm::vec3 eye;
        MeshKind kind;
    };
    const Case cases[] = {
        {"box", {0, 0, 3}, MeshKind::box},
        {"sphere", {0, 0, 3}, MeshKind::sphere},
        {"capsule", {0, 0, 3}, MeshKind::capsule},
        {"capsule from above", {0, 4, 0}, MeshKind::capsule},
        {"plane from above", {0, 3, 0}, MeshKind::plane},
        {"box from below", {0, -3, 0}, MeshKind::box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDraw f;
        f.screen_size = {kW, kH};
        f.cameras.push_back(camera(c.eye));
        MeshDraw m;
        m.mesh = c.kind;
        m.colour = {1, 0, 1, 1};
        m.unlit = true;
        f.meshes.push_back(m);
        const Shot s = draw(f);
        EXPECT_TRUE(near_colour(s.at(kW / 2, kH / 2), {255, 0, 255}));
        EXPECT_TRUE(near_colour(s.at(2, 2), bytes(kClear), 1));
    }
}

TEST_F(OffscreenRenderer, TranslucentMeshesBlendOverWhatIsBehind) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.cameras.push_back(camera({0, 0, 3}));
    MeshDraw glass;
    glass.colour = {0, 1, 0, 0.5f};
    glass.unlit = true;
    glass.model = glm::translate(glm::mat4(1.0f), {0, 0, 1});
    MeshDraw wall;
    wall.colour = {1, 0, 0, 1};
    wall.unlit = true;
    wall.model = glm::scale(glm::translate(glm::mat4(1.0f), {0, 0, -1}), glm::vec3(3));
    f.meshes = {glass, wall};  // the glass comes first, yet the wall still shows through it
    const Shot s = draw(f);
    EXPECT_TRUE(near_colour(s.at(kW / 2, kH / 2), {128, 128, 0}, 3));
}

TEST_F(OffscreenRenderer, TranslucentMeshesBlendFarthestFirst) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.cameras.push_back(camera({0, 0, 3}));
    MeshDraw near_glass, far_glass;
    near_glass.colour = {1, 0, 0, 0.5f};
    near_glass.unlit = true;
    near_glass.model = glm::translate(glm::mat4(1.0f), {0, 0, 1});
    far_glass = near_glass;
    far_glass.colour = {0, 0, 1, 0.5f};
    far_glass.model = glm::scale(glm::translate(glm::mat4(1.0f), {0, 0, -1}), glm::vec3(3));
    f.meshes = {near_glass, far_glass};  // listed nearest first, drawn farthest first
    const Shot s = draw(f);
    // Blue over the sky, then red over that: red's half on top.
    const glm::vec3 sky = glm::vec3(bytes(kClear));
    const glm::vec3 blue = 0.5f * sky + 0.5f * glm::vec3(0, 0, 255);
    const glm::vec3 want = 0.5f * blue + 0.5f * glm::vec3(255, 0, 0);
    EXPECT_TRUE(near_colour(s.at(kW / 2, kH / 2), glm::ivec3(glm::round(want)), 3));
}

// The pixel (top row first) where a camera of the frame sees a world point.
glm::ivec2 pixel_of(const CameraDraw& c, glm::vec3 world) {
    const glm::vec4 clip = c.projection * c.view * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {int((ndc.x * 0.5f + 0.5f) * kW), int((0.5f - ndc.y * 0.5f) * kH)};
}

TEST_F(OffscreenRenderer, UnitMeshesOfATextureDrawInOneCallInTheirOwnPlaceAndColour) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.cameras.push_back(camera({0, 0, 5}));
    const MeshKind kinds[6] = {MeshKind::box,    MeshKind::sphere, MeshKind::box,
                               MeshKind::sphere, MeshKind::box,    MeshKind::box};
    const glm::ivec3 colours[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    for (int i = 0; i < 6; ++i) {
        MeshDraw m;
        m.mesh = kinds[i];
        m.unlit = true;
        m.colour = Colour(glm::vec3(colours[i]) / 255.0f, 1.0f);
        m.model =
            glm::scale(glm::translate(glm::mat4(1.0f), {float(i) - 2.5f, 0, 0}), glm::vec3(0.8f));
        f.meshes.push_back(m);
    }
    const Shot s = draw(f);
    EXPECT_EQ(renderer_->stats().draw_calls, 1);  // boxes and spheres together
    EXPECT_EQ(renderer_->stats().meshes_drawn, 6);
    for (int i = 0; i < 6; ++i) {
        const glm::ivec2 p = pixel_of(f.cameras[0], {float(i) - 2.5f, 0, 0});
        EXPECT_TRUE(near_colour(s.at(p.x, p.y), colours[i], 1)) << "mesh " << i;
    }

    // See-through meshes keep their back-to-front order within their call: the far box, the
    // sphere, the near box.
    f.meshes.clear();
    auto pane = [&](MeshKind kind, float z, glm::vec3 size, Colour colour) {
        MeshDraw m;
        m.mesh = kind;
        m.unlit = true;
        m.colour = colour;
        m.model = glm::scale(glm::translate(glm::mat4(1.0f), {0, 0, z}), size);
        f.meshes.push_back(m);
    };
    pane(MeshKind::box, 1.2f, {1, 1, 0.2f}, {1, 0, 0, 0.5f});
    pane(MeshKind::box, -2.0f, glm::vec3(3), {0, 0, 1, 0.5f});
    pane(MeshKind::sphere, 0.0f, glm::vec3(1), {0, 1, 0, 0.5f});
    const Shot blended = draw(f);
    EXPECT_EQ(renderer_->stats().draw_calls, 1);
    glm::vec3 want = glm::vec3(bytes(kClear));
    for (const glm::vec3 over : {glm::vec3(0, 0, 255), glm::vec3(0, 255, 0), glm::vec3(255, 0, 0)})
        want = 0.5f * want + 0.5f * over;
    EXPECT_TRUE(near_colour(blended.at(kW / 2, kH / 2), glm::ivec3(glm::round(want)), 3));
}

// A full view with many opaque draws hands its nearest ones to the GPU before the rest: what
// is sent later still hides behind them, and views with few draws, or not over the whole
// window, keep to one hand-over at the frame's end.
TEST_F(OffscreenRenderer, NearDrawsHandedOverFirstStillHideWhatIsBehind) {
    struct Case {
        const char* what;
        int boxes, spheres;  // the boxes near, the spheres a row far behind them
        Rect viewport;
        int splits;
    };
    const Case cases[] = {
        {"many draws", 4, 12, {0, 0, 1, 1}, 1},
        {"few draws", 1, 7, {0, 0, 1, 1}, 0},
        {"part of the window", 4, 12, {0, 0, 0.5f, 1}, 0},
    };
    for (const Case& c : cases) {
        FrameDraw f;
        f.screen_size = {kW, kH};
        f.cameras.push_back(camera({0, 0, 5}, {0, 0, 0}, c.viewport.w * kW / kH));
        f.cameras[0].viewport = c.viewport;
        auto add = [&](MeshKind kind, glm::vec3 at, float size, Colour colour) {
            MeshDraw m;
            m.mesh = kind;
            m.unlit = true;
            m.colour = colour;
            m.model = glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(size));
            f.meshes.push_back(m);
        };
        // Red boxes in the middle and above it: the nearest quarter of the draws, all of them
        // sent before the green spheres (first in their call).
        add(MeshKind::box, {0, 0, 2}, 1.0f, {1, 0, 0, 1});
        for (int i = 1; i < c.boxes; ++i)
            add(MeshKind::box, {float(i - 2) * 0.6f, 0.9f, 2}, 0.4f, {1, 0, 0, 1});
        for (int i = 0; i < c.spheres; ++i)
            add(MeshKind::sphere, {(float(i) - 0.5f * float(c.spheres - 1)) * 1.5f, 0, -10}, 3.0f,
                {0, 1, 0, 1});
        const Shot s = draw(f);
        EXPECT_EQ(renderer_->stats().scene_splits, c.splits) << c.what;
        EXPECT_EQ(renderer_->stats().draw_calls, 1) << c.what;
        const CameraDraw& cam = f.cameras[0];
        auto at = [&](glm::vec3 world) {
            const glm::ivec2 p = pixel_of(cam, world);
            return s.at(int(float(p.x) * cam.viewport.w), p.y);
        };
        EXPECT_TRUE(near_colour(at({0, 0, 2}), {255, 0, 0}, 1)) << c.what;
        EXPECT_TRUE(near_colour(at({-4.5f, 0, -10}), {0, 255, 0}, 1)) << c.what;
    }
}

TEST_F(OffscreenRenderer, WhatNoCameraSeesIsNotDrawn) {
    FrameDraw f = sample_frame();
    f.screen.clear();
    const Shot plain = draw(f);
    MeshDraw behind;  // the camera at z = 3 looks towards -z
    behind.colour = {0, 1, 0, 1};
    behind.model = glm::translate(glm::mat4(1.0f), {0, 0, 6});
    MeshDraw aside = behind;
    aside.model = glm::translate(glm::mat4(1.0f), {40, 0, 0});
    f.meshes.push_back(behind);
    f.meshes.push_back(aside);
    const Shot culled = draw(f);
    EXPECT_EQ(renderer_->stats().meshes_culled, 2);
    EXPECT_EQ(renderer_->stats().meshes_drawn, 1);
    EXPECT_EQ(culled.rgba, plain.rgba);

    // A long box beside the eye, its centre behind it and its front end ahead, is drawn.
    MeshDraw beside;
    beside.colour = {0, 0, 1, 1};
    beside.unlit = true;
    beside.model = glm::translate(glm::mat4(1.0f), {2.5f, 0, 4}) *
                   glm::scale(glm::mat4(1.0f), glm::vec3(3, 1, 6));
    f.meshes = {beside};
    const Shot s = draw(f);
    EXPECT_EQ(renderer_->stats().meshes_culled, 0);
    EXPECT_EQ(renderer_->stats().meshes_drawn, 1);
    int blue = 0;
    for (int x = kW / 2; x < kW; ++x)
        blue += s.at(x, kH / 2) == glm::ivec4(0, 0, 255, 255);
    EXPECT_GT(blue, 10);
}

struct PixelDifference {
    int any = 0;                // pixels that differ at all
    int more_than_a_shade = 0;  // by more than 8 in a channel
};

PixelDifference difference(const Shot& a, const Shot& b) {
    PixelDifference d;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        d.any += most > 0;
        d.more_than_a_shade += most > 8;
    }
    return d;
}

// The world with a gun in hand drawn over it by a second camera that keeps the colour: a wall and
// a bright box where the gun's opaque block covers them, a see-through pane of the gun's reaching
// past the block over the world, and a particle of the gun's.
FrameDraw world_and_gun() {
    FrameDraw f;
    f.screen_size = {kW, kH};
    CameraDraw world = camera({0, 0, 3});
    world.culling_mask = 1;
    CameraDraw gun = world;
    gun.projection = glm::perspective(glm::radians(60.0f), float(kW) / kH, 0.01f, 5.0f);
    gun.clear_colour_buffer = false;
    gun.culling_mask = 2;
    gun.depth = 1;
    f.cameras = {gun, world};
    auto box = [&](glm::vec3 at, glm::vec3 size, Colour colour, std::uint32_t layer) {
        MeshDraw m;
        m.model = glm::scale(glm::translate(glm::mat4(1.0f), at), size);
        m.colour = colour;
        m.layer_bit = layer;
        f.meshes.push_back(m);
    };
    box({0, 0, -1}, {20, 20, 1}, {0.5f, 0.4f, 0.3f, 1}, 1);  // the wall, 3.5 m off
    box({0.5f, -0.3f, 1.8f}, {0.15f, 0.15f, 0.15f}, {1, 1, 1, 1}, 1);
    box({0.25f, -0.15f, 2.4f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.6f, 1}, 2);  // the gun, 0.6 m off
    // Behind the block, 2 m off (deeper than the wall's depth in the world's own range).
    box({1, -0.5f, 1}, {1, 0.3f, 0.05f}, {0, 1, 0, 0.5f}, 2);
    engine::ParticleDraw spark;
    spark.position = {-0.2f, 0.2f, 2};
    spark.size = 0.2f;
    spark.colour = {1, 0.8f, 0.3f, 1};
    spark.layer_bit = 2;
    f.particles.push_back(spark);
    return f;
}

TEST_F(OffscreenRenderer, ACameraDrawnBeforeTheOneUnderItLeavesThePictureAsItWas) {
    // Each frame is drawn as it is, then with an empty camera between the two (so each draws
    // after the other as listed): the pictures must match to the byte.
    struct Case {
        const char* name;
        std::function<void(FrameDraw&)> change;
        int drawn_first;
        glm::ivec2 black{-1, -1};  // a pixel no camera covers
    };
    const std::vector<Case> cases = {
        {"a gun over the world", [](FrameDraw&) {}, 1},
        {"in a corner of the world's view",
         [](FrameDraw& f) {
             f.cameras[0].viewport = {0.5f, 0.5f, 0.5f, 0.5f};
         },
         1},
        {"the world in part of the window, black beside it",
         [](FrameDraw& f) {
             f.cameras[1].viewport = {0, 0, 0.75f, 1};
             f.cameras[0].viewport = {0.25f, 0, 0.5f, 1};
         },
         1,
         {kW - 3, kH / 2}},
        {"reaching out of the world's view",
         [](FrameDraw& f) {
             f.cameras[1].viewport = {0, 0, 0.75f, 1};
         },
         0},
        {"over a world that does not clear its colour",
         [](FrameDraw& f) { f.cameras[1].clear_colour_buffer = false; }, 1},
        {"with a colour clear of its own",
         [](FrameDraw& f) { f.cameras[0].clear_colour_buffer = true; }, 0},
        {"round", [](FrameDraw& f) { f.cameras[0].shape = engine::ViewShape::round; }, 0},
        {"over a round world", [](FrameDraw& f) { f.cameras[1].shape = engine::ViewShape::round; },
         0},
        {"with a round view over both",
         [](FrameDraw& f) {
             CameraDraw radar = f.cameras[1];
             radar.depth = 5;
             radar.viewport = {0, 0, 0.25f, 0.5f};
             radar.shape = engine::ViewShape::round;
             radar.clear_colour = {0, 0.3f, 0.1f, 0.75f};
             radar.culling_mask = 1;
             f.cameras.push_back(radar);
         },
         1},
        {"with nothing of its own to see through",
         [](FrameDraw& f) {
             f.meshes.pop_back();
             f.particles.clear();
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDraw f = world_and_gun();
        c.change(f);
        const Shot first = draw(f);
        EXPECT_EQ(renderer_->stats().cameras_drawn_first, c.drawn_first);
        if (c.black.x >= 0) {
            EXPECT_EQ(first.at(c.black.x, c.black.y), glm::ivec4(0, 0, 0, 255));
        }
        FrameDraw apart = f;
        CameraDraw between = f.cameras[1];
        between.viewport = {0, 0, 0, 0};
        apart.cameras[0].depth = 2;
        between.depth = 1;
        apart.cameras.push_back(between);
        const Shot listed = draw(apart);
        EXPECT_EQ(renderer_->stats().cameras_drawn_first, 0);
        EXPECT_EQ(difference(first, listed).any, 0);
        EXPECT_TRUE(first.rgba == listed.rgba);  // alpha too
    }

    // What shows in the plain case: the gun's block over the bright box, the pane over the wall
    // beside the block, the wall, the spark.
    const Shot s = draw(world_and_gun());
    ASSERT_EQ(renderer_->stats().cameras_drawn_first, 1);
    const glm::ivec2 gun = pixel_of(world_and_gun().cameras[1], {0.25f, -0.15f, 2.4f});
    const glm::ivec4 block = s.at(gun.x, gun.y);
    EXPECT_LT(block.r, 60);
    EXPECT_GT(block.b, block.r + 40);
    const glm::ivec2 pane = pixel_of(world_and_gun().cameras[1], {1.3f, -0.5f, 1.05f});
    const glm::ivec4 over_wall = s.at(pane.x, pane.y);
    EXPECT_GT(over_wall.g, over_wall.r);
    const glm::ivec2 wall = pixel_of(world_and_gun().cameras[1], {-1.0f, -1.0f, -0.5f});
    EXPECT_GT(over_wall.g, s.at(wall.x, wall.y).g + 25);  // the pane shows over the wall
    EXPECT_LT(over_wall.r, s.at(wall.x, wall.y).r);
}

// A little level of boxes, a textured floor and a plane, with the camera inside it; all but the
// floor in one cell of the merged geometry.
FrameDraw little_level(engine::TextureId checks, bool static_geometry) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    const glm::vec3 o{8, 0, 8};
    f.cameras.push_back(camera(o + glm::vec3(1, 1.6f, 6), o + glm::vec3(0, 0.5f, 0)));
    auto box = [&](glm::vec3 at, glm::vec3 size, Colour colour, engine::TextureId texture,
                   float uv_scale = 1.0f, MeshKind kind = MeshKind::box) {
        MeshDraw m;
        m.mesh = kind;
        m.model = glm::scale(glm::translate(glm::mat4(1.0f), o + at), size);
        m.colour = colour;
        m.texture = texture;
        m.uv_scale = uv_scale;
        m.static_geometry = static_geometry;
        f.meshes.push_back(m);
    };
    box({0, -0.5f, 0}, {60, 1, 60}, {1, 1, 1, 1}, checks, 20.0f);  // across many cells
    box({-2, 1, -2}, {1, 2, 1}, {0.8f, 0.2f, 0.2f, 1}, engine::kNoTexture);
    box({2, 0.5f, -1}, {1.5f, 1, 1.5f}, {0.2f, 0.7f, 0.3f, 1}, checks, 2.0f);
    box({0, 2, -7}, {14, 4, 1}, {0.6f, 0.6f, 0.7f, 1}, engine::kNoTexture);
    box({0, 0.01f, 2}, {2, 1, 2}, {0.9f, 0.9f, 0.2f, 1}, engine::kNoTexture, 1.0f, MeshKind::plane);
    f.meshes.back().unlit = true;
    box({-1, 0.5f, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.9f, 1}, engine::kNoTexture);
    return f;
}

TEST_F(OffscreenRenderer, MergedLevelGeometryDrawsTheSamePixels) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 230 : 60;
            px.insert(px.end(), {v, v, std::uint8_t(v / 2), 255});
        }
    const engine::TextureId checks = textures_.put("checks", 8, 8, px);

    // Merged and baked, the foot of a box is shaded: compared unbaked, merging alone changes
    // nothing a player sees.
    renderer_->set_bake_light(false);
    const Shot single = draw(little_level(checks, false));
    EXPECT_EQ(renderer_->stats().meshes_drawn, 6);
    const Shot merged = draw(little_level(checks, true));
    EXPECT_GT(renderer_->stats().static_batches, 0);
    EXPECT_EQ(renderer_->stats().meshes_drawn, 0);
    // Positions moved into the world on the CPU round a little differently from the GPU:
    // a few edge pixels may differ by a shade, nothing more.
    const PixelDifference d = difference(single, merged);
    EXPECT_LE(d.any, kW * kH / 50) << "of " << kW * kH;
    EXPECT_LE(d.more_than_a_shade, kW * kH / 1000) << "of " << kW * kH;

    // Drawn again unchanged, nothing is rebuilt; a moved box is, and shows where it went.
    const auto rebuilds = renderer_->stats().static_rebuilds;
    draw(little_level(checks, true));
    EXPECT_EQ(renderer_->stats().static_rebuilds, rebuilds);
    FrameDraw moved = little_level(checks, true);
    moved.meshes.back().model = glm::translate(moved.meshes.back().model, {0, 0, 100});
    const Shot after = draw(moved);
    EXPECT_EQ(renderer_->stats().static_rebuilds, rebuilds + 1);
    FrameDraw without = little_level(checks, false);
    without.meshes.pop_back();
    const Shot gone = draw(without);
    EXPECT_LE(difference(gone, after).more_than_a_shade, kW * kH / 1000);
    EXPECT_GT(difference(merged, after).more_than_a_shade, 100);
}

// Unit meshes share their calls and still draw the pixels of one draw each: the same scene drawn
// with every mesh plain, and with every mesh in a white texture of its own (a call each), as a
// box moves across it and see-through panes blend over the rest.
TEST_F(OffscreenRenderer, MeshesSharingACallDrawThePixelsOfOneDrawEach) {
    constexpr int kMeshes = 7;
    std::vector<engine::TextureId> whites;
    whites.reserve(kMeshes);
    for (int i = 0; i < kMeshes; ++i)
        whites.push_back(
            textures_.put("white " + std::to_string(i), 2, 2, std::vector<std::uint8_t>(16, 255)));
    const Colour moving_colour{0.9f, 0.1f, 0.6f, 1.0f};
    auto scene = [&](float moving_x, bool own_calls) {
        FrameDraw f;
        f.screen_size = {kW, kH};
        f.cameras.push_back(camera({1, 2, 6}));
        auto add = [&](MeshKind kind, glm::vec3 at, glm::vec3 size, Colour colour) {
            MeshDraw m;
            m.mesh = kind;
            m.colour = colour;
            m.model = glm::scale(glm::translate(glm::mat4(1.0f), at), size);
            if (own_calls) m.texture = whites[f.meshes.size()];
            f.meshes.push_back(m);
        };
        add(MeshKind::box, {0, -1, 0}, {8, 0.2f, 8}, {0.5f, 0.5f, 0.45f, 1});
        add(MeshKind::box, {-1.5f, 0, 0}, glm::vec3(1), {0.8f, 0.3f, 0.2f, 1});
        add(MeshKind::sphere, {0, 0, -1}, glm::vec3(1.4f), {0.3f, 0.8f, 0.3f, 1});
        add(MeshKind::capsule, {1.5f, 0, 0}, glm::vec3(0.8f), {0.3f, 0.4f, 0.9f, 1});
        add(MeshKind::box, {moving_x, 0.6f, 1}, glm::vec3(0.5f), moving_colour);
        f.meshes.back().unlit = true;
        add(MeshKind::box, {-1.5f, 0, 2}, {1.5f, 1.5f, 0.1f}, {0.2f, 0.4f, 0.9f, 0.5f});
        add(MeshKind::sphere, {-1.2f, 0.2f, 2.6f}, glm::vec3(0.6f), {1, 1, 0, 0.5f});
        return f;
    };
    for (const float x : {-0.5f, 0.8f}) {
        const FrameDraw shared_frame = scene(x, false);
        const Shot shared = draw(shared_frame);
        EXPECT_EQ(renderer_->stats().draw_calls, 2) << x;  // the opaque, the see-through
        EXPECT_EQ(renderer_->stats().meshes_drawn, kMeshes) << x;
        const Shot each = draw(scene(x, true));
        EXPECT_EQ(renderer_->stats().draw_calls, kMeshes) << x;
        EXPECT_EQ(difference(shared, each).any, 0) << x;
        const glm::ivec2 p = pixel_of(shared_frame.cameras[0], {x, 0.6f, 1});
        EXPECT_TRUE(near_colour(shared.at(p.x, p.y), bytes(moving_colour), 1)) << x;
    }
}

TEST_F(OffscreenRenderer, BakedLightShadesTheFloorByTheBoxesAndLeavesOpenGroundAsItIs) {
    std::vector<std::uint8_t> px(std::size_t(8 * 8 * 4), 200);
    const engine::TextureId grey = textures_.put("grey", 8, 8, px);
    renderer_->set_bake_light(false);
    const Shot plain = draw(little_level(grey, true));
    renderer_->set_bake_light(true);
    const Shot baked = draw(little_level(grey, true));
    // The floor's light comes from the light map: the near ground, out of every box's reach,
    // draws as it would unbaked; somewhere by the boxes it is darker.
    for (int x = kW / 4; x < kW * 3 / 4; ++x) {
        const glm::ivec4 a = plain.at(x, kH - 2), b = baked.at(x, kH - 2);
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(a[c], b[c], 1) << x;
    }
    int darker = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            darker += baked.at(x, y).g + 8 < plain.at(x, y).g;
    EXPECT_GT(darker, 100);
}

TEST_F(OffscreenRenderer, AnUnchangedFrameIsLeftOutAndStillReadable) {
    renderer_->set_skip_unchanged(true);
    FrameDraw f = sample_frame();
    const Shot first = draw(f);
    EXPECT_FALSE(renderer_->unchanged());

    renderer_->draw(f, textures_);
    EXPECT_TRUE(renderer_->unchanged());
    EXPECT_EQ(renderer_->stats().frames, 1u);
    Shot again;  // drawn after all when someone reads it
    ASSERT_TRUE(renderer_->read_pixels(again.w, again.h, again.rgba));
    EXPECT_EQ(again.rgba, first.rgba);

    // Any change is drawn: a moved quad, a text, a new version of a texture, a request.
    f.screen[0].rect.x -= 10;
    renderer_->draw(f, textures_);
    EXPECT_FALSE(renderer_->unchanged());
    f.screen[2].text = "Zone 43";
    renderer_->draw(f, textures_);
    EXPECT_FALSE(renderer_->unchanged());
    const std::vector<std::uint8_t> white(4, 255);
    textures_.put("dot", 1, 1, white);
    renderer_->draw(f, textures_);
    EXPECT_FALSE(renderer_->unchanged());
    renderer_->draw(f, textures_);
    EXPECT_TRUE(renderer_->unchanged());
    textures_.put("dot", 1, 1, white);
    renderer_->draw(f, textures_);
    EXPECT_FALSE(renderer_->unchanged());
    renderer_->redraw_next();
    renderer_->draw(f, textures_);
    EXPECT_FALSE(renderer_->unchanged());

    // Never more than a run of kMaxUnchangedFrames: a damaged window heals within half a second.
    int left_out = 0;
    for (int i = 0; i <= engine::GlRenderer::kMaxUnchangedFrames; ++i) {
        renderer_->draw(f, textures_);
        left_out += renderer_->unchanged();
    }
    EXPECT_EQ(left_out, engine::GlRenderer::kMaxUnchangedFrames);
}

TEST_F(OffscreenRenderer, QuadsRotateClockwiseAboutTheirPivot) {
    struct Case {
        float degrees;
        glm::ivec2 covered, uncovered;
    };
    // A bar from the pivot (160, 90) to the right, 60 long and 4 high.
    const Case cases[] = {
        {0, {190, 90}, {160, 120}},
        {90, {160, 120}, {190, 90}},   // clockwise on screen: right turns to down
        {-90, {160, 60}, {160, 120}},  // and back the other way
        {180, {130, 90}, {190, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        FrameDraw f;
        f.screen_size = {kW, kH};
        ScreenDraw bar = quad({160, 88, 60, 4}, {1, 1, 1, 1});
        bar.rotation_degrees = c.degrees;
        bar.pivot = {160, 90};
        f.screen.push_back(bar);
        const Shot s = draw(f);
        EXPECT_TRUE(near_colour(s.at(c.covered.x, c.covered.y), {255, 255, 255}));
        EXPECT_TRUE(near_colour(s.at(c.uncovered.x, c.uncovered.y), {0, 0, 0}));
    }
}

TEST_F(OffscreenRenderer, TexturesUseTheirUvsTopRowFirstAndReuploadOnChange) {
    // 2 x 2: red, green on the top row; blue, white below.
    std::vector<std::uint8_t> px = {255, 0, 0,   255, 0,   255, 0,   255,
                                    0,   0, 255, 255, 255, 255, 255, 255};
    const engine::TextureId tex = textures_.put("quadrants", 2, 2, px);

    FrameDraw f;
    f.screen_size = {kW, kH};
    ScreenDraw whole = quad({0, 0, 100, 100}, {1, 1, 1, 1});
    whole.texture = tex;
    ScreenDraw cell = quad({200, 0, 100, 100}, {1, 1, 1, 1});
    cell.texture = tex;
    cell.uv = {0.5f, 0, 1, 0.5f};  // the top-right texel only
    ScreenDraw tinted = quad({200, 120, 50, 50}, {1, 0.5f, 0, 1});
    tinted.texture = tex;
    tinted.uv = {0.5f, 0.5f, 1, 1};  // the white texel, times the quad's colour
    f.screen = {whole, cell, tinted};

    Shot s = draw(f);
    EXPECT_TRUE(near_colour(s.at(15, 15), {255, 0, 0}));
    EXPECT_TRUE(near_colour(s.at(85, 15), {0, 255, 0}));
    EXPECT_TRUE(near_colour(s.at(15, 85), {0, 0, 255}));
    EXPECT_TRUE(near_colour(s.at(85, 85), {255, 255, 255}));
    EXPECT_TRUE(near_colour(s.at(250, 50), {0, 255, 0}));
    EXPECT_TRUE(near_colour(s.at(225, 145), {255, 128, 0}));
    EXPECT_EQ(renderer_->stats().texture_uploads, 1u);

    draw(f);
    EXPECT_EQ(renderer_->stats().texture_uploads, 1u);  // unchanged: nothing sent again

    std::fill(px.begin(), px.end(), 0);
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = 255;
    textures_.put("quadrants", 2, 2, px);  // a new version of the same texture
    s = draw(f);
    EXPECT_EQ(renderer_->stats().texture_uploads, 2u);
    EXPECT_TRUE(near_colour(s.at(15, 15), {0, 0, 0}));

    // A texture on a mesh, and an id nobody registered, which draws in plain colour.
    FrameDraw g = sample_frame();
    g.screen.clear();
    g.meshes[0].unlit = true;
    g.meshes[0].colour = {1, 1, 1, 1};
    g.meshes[0].texture = textures_.put("green", 1, 1, {0, 255, 0, 255});
    MeshDraw unknown = g.meshes[0];
    unknown.texture = 999;
    unknown.model = glm::translate(glm::mat4(1.0f), {1.5f, 0, 0});
    g.meshes.push_back(unknown);
    s = draw(g);
    EXPECT_TRUE(near_colour(s.at(kW / 2, kH / 2), {0, 255, 0}));
    EXPECT_TRUE(near_colour(s.at(kW / 2 + 85, kH / 2), {255, 255, 255}));
}

// Far smaller on screen than in its image, a texture reads from its smallest levels: they must
// all be there (an incomplete texture samples as black) and follow a new version of the image.
TEST_F(OffscreenRenderer, AShrunkTextureShowsTheMeanOfItsTexelsAfterEachUpload) {
    constexpr int kSide = 64;
    std::vector<std::uint8_t> px;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool red = (x + y) % 2 == 0;
            px.insert(px.end(), {std::uint8_t(red ? 255 : 0), 0, std::uint8_t(red ? 0 : 255), 255});
        }
    FrameDraw f;
    f.screen_size = {kW, kH};
    ScreenDraw small = quad({10, 10, 4, 4}, {1, 1, 1, 1});
    small.texture = textures_.put("checker", kSide, kSide, px);
    f.screen = {small};
    EXPECT_TRUE(near_colour(draw(f).at(12, 12), {128, 0, 128}));

    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = 0;
        px[i + 1] = 255;
        px[i + 2] = 0;
    }
    textures_.put("checker", kSide, kSide, px);
    EXPECT_TRUE(near_colour(draw(f).at(12, 12), {0, 255, 0}));
}

TEST_F(OffscreenRenderer, ScreenListScalesWhenTheWindowSizeDiffers) {
    // Laid out for a window twice this size (mid-resize): it lands scaled, not cropped.
    FrameDraw f;
    f.screen_size = {kW * 2, kH * 2};
    f.screen.push_back(quad({500, 20, 120, 80}, {0, 0, 1, 1}));
    const Shot s = draw(f);
    EXPECT_TRUE(near_colour(s.at(255, 15), {0, 0, 255}));
    EXPECT_TRUE(near_colour(s.at(245, 15), {0, 0, 0}));
    EXPECT_TRUE(near_colour(s.at(255, 52), {0, 0, 0}));
}

TEST_F(OffscreenRenderer, TextFollowsAlignmentLinesAndBoldness) {
    const Rect area{10, 10, 300, 160};
    auto box_of = [&](ScreenDraw t, int& count) {
        FrameDraw f;
        f.screen_size = {kW, kH};
        f.screen.push_back(std::move(t));
        return draw(f).bright_box(count);
    };
    int n = 0;
    const glm::ivec4 tl = box_of(text(area, "Hi", 24, TextAlign::top_left), n);
    EXPECT_LT(tl.x, 16);
    EXPECT_LT(tl.y, 20);
    EXPECT_GE(tl.x, 10);
    EXPECT_GE(tl.y, 10);
    const glm::ivec4 c = box_of(text(area, "Hi", 24, TextAlign::centre), n);
    EXPECT_NEAR((c.x + c.z) / 2.0, 160, 4);
    EXPECT_NEAR((c.y + c.w) / 2.0, 90, 6);
    const glm::ivec4 br = box_of(text(area, "Hi", 24, TextAlign::bottom_right), n);
    EXPECT_GT(br.z, 302);
    EXPECT_GT(br.w, 155);
    EXPECT_LE(br.z, 310);
    EXPECT_LE(br.w, 170);
    const glm::ivec4 right = box_of(text(area, "Hi", 24, TextAlign::right), n);
    EXPECT_GT(right.z, 302);
    EXPECT_NEAR((right.y + right.w) / 2.0, 90, 6);

    // Three lines stand about three times as tall as one.
    const int one = c.w - c.y;
    const glm::ivec4 three = box_of(text(area, "Hi\nHi\nHi", 24), n);
    EXPECT_GT(three.w - three.y, 2 * one + 20);
    EXPECT_NEAR((three.y + three.w) / 2.0, 90, 6);

    // A sentence wider than its rectangle breaks between words and stays inside it.
    const glm::ivec4 wrapped =
        box_of(text({10, 10, 100, 160}, "move to the marked zone", 20, TextAlign::top_left), n);
    EXPECT_LE(wrapped.z, 110);
    EXPECT_GT(wrapped.w - wrapped.y, 40);

    int regular = 0, bold = 0;
    box_of(text(area, "Breach", 30), regular);
    box_of(text(area, "Breach", 30, TextAlign::centre, true), bold);
    EXPECT_GT(bold, regular * 11 / 10);
}

TEST_F(OffscreenRenderer, TextImagesAreCachedAndAgedOut) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.screen.push_back(text({0, 0, 320, 40}, "Coins 100", 20));
    f.screen.push_back(text({0, 40, 320, 40}, "Coins 100", 20, TextAlign::centre, true));
    f.screen.push_back(text({0, 80, 320, 40}, "Health", 28));
    f.screen.push_back(text({0, 120, 320, 40}, "", 28));  // nothing to draw, nothing made
    draw(f);
    EXPECT_EQ(renderer_->stats().text_uploads, 3u);
    draw(f);
    draw(f);
    EXPECT_EQ(renderer_->stats().text_uploads, 3u);  // the same texts upload nothing

    f.screen[0].text = "Coins 110";
    draw(f);
    EXPECT_EQ(renderer_->stats().text_uploads, 4u);
    EXPECT_EQ(renderer_->stats().cached_texts, 4u);

    // Texts nobody draws any more are let go after a while; the ones still shown stay.
    f.screen.erase(f.screen.begin() + 1, f.screen.end());
    for (int i = 0; i < 700; ++i)
        renderer_->draw(f, textures_);
    EXPECT_EQ(renderer_->stats().cached_texts, 1u);
    EXPECT_EQ(renderer_->stats().text_uploads, 4u);
}

TEST_F(OffscreenRenderer, QuadsTextsAndSpritesDrawInFewCallsInTheirOrder) {
    // A red panel, white text on it, then a blue quad over the text's right half.
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.screen.push_back(quad({20, 20, 200, 100}, {1, 0, 0, 1}));
    f.screen.push_back(text({20, 20, 200, 100}, "HHHH", 48));
    f.screen.push_back(quad({120, 20, 100, 100}, {0, 0, 1, 1}));
    auto check = [](const Shot& s) {
        int left = 0;
        for (int y = 21; y < 119; ++y) {
            for (int x = 21; x < 119; ++x)
                left += s.bright(x, y);
            for (int x = 121; x < 219; x += 7)
                ASSERT_TRUE(near_colour(s.at(x, y), {0, 0, 255}, 1)) << x << "," << y;
        }
        EXPECT_GT(left, 100);  // the text's left half, over the red
        EXPECT_TRUE(near_colour(s.at(22, 22), {255, 0, 0}, 1));
    };
    check(draw(f));

    // A sprite drawn larger than its texels is drawn from the texts' atlas; one drawn smaller
    // keeps its own texture for its mipmaps. Either way the order holds.
    ScreenDraw sprite = quad({250, 130, 40, 40}, {1, 1, 1, 1});
    sprite.texture = textures_.put("dot", 1, 1, {0, 255, 0, 255});
    f.screen.insert(f.screen.begin() + 2, sprite);
    Shot s = draw(f);
    check(s);
    EXPECT_TRUE(near_colour(s.at(270, 150), {0, 255, 0}, 1));

    std::vector<std::uint8_t> yellow(std::size_t(64) * 64 * 4, 255);
    for (std::size_t i = 2; i < yellow.size(); i += 4)
        yellow[i] = 0;
    ScreenDraw small = quad({250, 20, 20, 20}, {1, 1, 1, 1});
    small.texture = textures_.put("yellow", 64, 64, yellow);
    f.screen.insert(f.screen.begin() + 2, small);
    s = draw(f);
    check(s);
    EXPECT_TRUE(near_colour(s.at(270, 150), {0, 255, 0}, 1));
    EXPECT_TRUE(near_colour(s.at(260, 30), {255, 255, 0}, 1));

    // A row of buttons, each a panel, an icon and a label: panels in one call, the icons and
    // labels over them in another, however many buttons there are.
    FrameDraw row;
    row.screen_size = {kW, kH};
    for (int i = 0; i < 6; ++i) {
        const float x = 5.0f + float(i) * 52.0f;
        row.screen.push_back(quad({x, 100, 48, 60}, {0.2f, 0.2f, 0.2f, 1}));
        ScreenDraw icon = quad({x + 14, 104, 20, 20}, {1, 1, 1, 1});
        icon.texture = sprite.texture;
        row.screen.push_back(icon);
        row.screen.push_back(text({x, 130, 48, 30}, "I" + std::to_string(i), 20));
    }
    s = draw(row);
    EXPECT_EQ(renderer_->stats().screen_draw_calls, 2);
    for (int i = 0; i < 6; ++i) {
        const int x = 5 + i * 52;
        EXPECT_TRUE(near_colour(s.at(x + 24, 114), {0, 255, 0}, 1)) << i;
        EXPECT_TRUE(near_colour(s.at(x + 2, 102), {51, 51, 51}, 1)) << i;
        int label = 0;
        for (int y = 131; y < 160; ++y)
            for (int px = x + 1; px < x + 47; ++px)
                label += s.bright(px, y);
        EXPECT_GT(label, 10) << i;
    }
}

// An outlined text is one image with its rim baked in: the same pixels as eight rim-coloured
// copies moved by the rim's width and the text over them. Recoloured or faded, it is made again
// in its new colours.
TEST_F(OffscreenRenderer, AnOutlinedTextLooksLikeItsNineCopiesInOneImage) {
    const struct {
        const char* what;
        Colour fill, rim;
        float rim_px;
        TextAlign align;
    } cases[] = {
        {"white on black", {1, 1, 1, 1}, {0, 0, 0, 0.92f}, 2, TextAlign::centre},
        {"yellow, half faded", {1, 0.8f, 0.2f, 0.5f}, {0.1f, 0, 0.3f, 0.46f}, 2, TextAlign::centre},
        {"wide red rim at the left", {1, 1, 1, 0.9f}, {0.8f, 0, 0, 0.8f}, 4, TextAlign::left},
        {"one pixel at the bottom right", {0, 1, 0, 1}, {0, 0, 0, 1}, 1, TextAlign::bottom_right},
    };
    for (const auto& c : cases) {
        FrameDraw copies;
        copies.screen_size = {kW, kH};
        copies.screen.push_back(quad({10, 50, 300, 80}, {0.5f, 0.6f, 0.7f, 1}));
        ScreenDraw letters = text({20, 60, 280, 60}, "Zone 42", 40, c.align, true);
        letters.colour = c.fill;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                ScreenDraw& r = copies.screen.emplace_back(letters);
                r.rect.x += float(dx) * c.rim_px;
                r.rect.y += float(dy) * c.rim_px;
                r.colour = c.rim;
            }
        copies.screen.push_back(letters);
        const Shot want = draw(copies);

        FrameDraw baked = copies;
        baked.screen.resize(1);
        letters.outline = c.rim;
        letters.outline_px = c.rim_px;
        baked.screen.push_back(letters);
        const auto uploads = renderer_->stats().text_uploads;
        const Shot got = draw(baked);
        EXPECT_EQ(renderer_->stats().text_uploads, uploads + 1) << c.what;
        // Blended once from exact sums, not nine times in bytes: a shade apart at most.
        int most = 0;
        for (std::size_t i = 0; i < want.rgba.size(); ++i)
            most = std::max(most, std::abs(int(want.rgba[i]) - int(got.rgba[i])));
        EXPECT_LE(most, 3) << c.what;
        // With the outline see-through, no rim: the letters alone, in their colour.
        baked.screen.back().outline.a = 0.0f;
        EXPECT_GT(difference(got, draw(baked)).any, 100) << c.what;
    }
}

TEST_F(OffscreenRenderer, WhatIsFullySeeThroughCostsNothing) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.screen.push_back(quad({20, 20, 100, 60}, {0, 0, 1, 1}));
    const Shot before = draw(f);
    // A finished fade over everything and a hidden hint.
    f.screen.push_back(quad({0, 0, float(kW), float(kH)}, {0, 0, 0, 0}));
    ScreenDraw hint = text({0, 0, 320, 40}, "Tap to fire", 24);
    hint.colour.a = 0.0f;
    f.screen.push_back(hint);
    const Shot after = draw(f);
    EXPECT_EQ(difference(before, after).any, 0);
    EXPECT_EQ(renderer_->stats().text_uploads, 0u);
    EXPECT_EQ(renderer_->stats().screen_draw_calls, 1);

    f.screen.back().colour.a = 1.0f;  // shown again: made and drawn
    int count = 0;
    draw(f).bright_box(count);
    EXPECT_GT(count, 40);
}

TEST_F(OffscreenRenderer, TextsBeyondWhatTheAtlasHoldsStillDraw) {
    FrameDraw f = sample_frame();
    FrameDraw twice = f;
    twice.screen.push_back(f.screen[2]);  // the label drawn again over itself
    const Shot reference_twice = draw(twice);
    const Shot reference = draw(f);
    // Huge texts off the screen, two to an atlas page: sixteen fill every page, the label's
    // first one included.
    auto huge = [](int i) { return text({2000, 2000, 0, 0}, "W" + std::to_string(i), 300); };
    for (int i = 10; i < 26; ++i)
        f.screen.push_back(huge(i));
    EXPECT_EQ(difference(reference, draw(f)).any, 0);
    // Then, with every page drawn from, the label once more and one text too many: the label's
    // page is emptied for it while the label's quad still waits in the batch.
    f.screen.push_back(f.screen[2]);
    f.screen.push_back(huge(26));
    EXPECT_EQ(difference(reference_twice, draw(f)).any, 0);
    EXPECT_LT(renderer_->stats().cached_texts, 18u);  // a page was emptied
    EXPECT_EQ(difference(reference_twice, draw(f)).any, 0);

    // A text wider than a page still shows: its middle, centred on the screen.
    FrameDraw wide;
    wide.screen_size = {kW, kH};
    wide.screen.push_back(text({0, 0, float(kW), float(kH)}, "WWWWWWWWWW", 150));
    int count = 0;
    const glm::ivec4 box = draw(wide).bright_box(count);
    EXPECT_GT(count, 2000);
    EXPECT_LE(box.x, 20);
    EXPECT_GE(box.z, kW - 20);
}

TEST_F(OffscreenRenderer, NothingToReadBeforeTheFirstFrame) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    EXPECT_FALSE(renderer_->read_pixels(w, h, rgba));
}

TEST(OffscreenRendererSetup, BadSizeIsOneWarning) {
    engine::LogCapture log;
    EXPECT_EQ(engine::make_offscreen_renderer({0, 100}), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::warning);
    EXPECT_TRUE(log.contains("Offscreen rendering"));
}

// Phones get an OpenGL ES 3.0 context; the same shaders with the other header must draw the same
// picture. Both renderers live at once, which also checks that each draws in its own context.
TEST(OffscreenRendererSetup, OpenGlEsDrawsTheSamePicture) {
    auto desktop = engine::make_offscreen_gl_renderer({kW, kH});
    ASSERT_TRUE(desktop);
    auto es = engine::make_offscreen_gl_renderer({kW, kH}, engine::OffscreenApi::gles);
    if (!es) GTEST_SKIP() << "this driver offers no OpenGL ES 3.0 context";
    EXPECT_TRUE(es->stats().gles);
    EXPECT_FALSE(desktop->stats().gles);

    engine::Textures textures;
    const FrameDraw f = sample_frame();
    es->draw(f, textures);
    desktop->draw(f, textures);
    Shot a, b;
    ASSERT_TRUE(es->read_pixels(a.w, a.h, a.rgba));
    ASSERT_TRUE(desktop->read_pixels(b.w, b.h, b.rgba));
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int different = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 2) ++different;
    EXPECT_LT(different, int(a.rgba.size() / 500)) << different << " bytes differ";
    EXPECT_TRUE(near_colour(a.at(280, 30), {0, 0, 255}, 1));
}

}  // namespace

TEST_F(OffscreenRenderer, ParticlesFaceTheCameraInItsLayersBehindWhatIsNearer) {
    renderer_->set_skip_unchanged(true);
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.cameras.push_back(camera({0, 0, 3}));
    engine::ParticleDraw spark;
    spark.position = {-1.0f, 0, 0};
    spark.size = 0.6f;
    spark.colour = {1, 1, 1, 1};
    f.particles.push_back(spark);
    // The same particle behind a box hides; one on a layer the camera leaves out never shows.
    MeshDraw box;
    box.colour = {1, 0, 0, 1};
    box.model = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0, 0.5f));
    f.meshes.push_back(box);
    spark.position = {1.0f, 0, -1.0f};
    f.particles.push_back(spark);
    spark.position = {0, 0.9f, 0};
    spark.layer_bit = 2;
    f.cameras[0].culling_mask = 1;
    f.particles.push_back(spark);

    const Shot s = draw(f);
    int count = 0;
    const glm::ivec4 lit = s.bright_box(count);
    ASSERT_GT(count, 20);
    // One soft round dot left of centre: its middle bright, its corners the sky.
    EXPECT_LT(lit.z, kW / 2);
    const glm::ivec2 mid((lit.x + lit.z) / 2, (lit.y + lit.w) / 2);
    EXPECT_NEAR(mid.y, kH * 0.5, 2);
    EXPECT_TRUE(s.bright(mid.x, mid.y));
    // The quad is 0.6 m at 3 m: about 31 pixels; its corners are outside the dot.
    EXPECT_TRUE(near_colour(s.at(mid.x - 13, mid.y - 13), bytes(kClear), 12));
    EXPECT_TRUE(near_colour(s.at(mid.x + 13, mid.y + 13), bytes(kClear), 12));
    EXPECT_NEAR(lit.z - lit.x, 13, 4);  // bright where the dot is over three quarters opaque
    EXPECT_EQ(renderer_->stats().particles_drawn, 2);  // the hidden one is drawn, and loses

    // A particle that moves is a changed frame.
    renderer_->draw(f, textures_);
    EXPECT_TRUE(renderer_->unchanged());
    f.particles[0].position.x += 0.1f;
    renderer_->draw(f, textures_);
    EXPECT_FALSE(renderer_->unchanged());
}

namespace {

// Fog by distance: what is far turns to the fog's colour, what is near keeps its own, and the
// screen's own layer is never fogged.
TEST_F(OffscreenRenderer, FogSwallowsWhatIsFarAndSparesTheNearAndTheScreen) {
    FrameDraw f;
    f.screen_size = {kW, kH};
    f.cameras.push_back(camera({0, 0, 0}, {0, 0, -1}));
    auto unlit_box = [&](glm::vec3 at, glm::vec3 size, Colour c) {
        MeshDraw m;
        m.model = glm::scale(glm::translate(glm::mat4(1.0f), at), size);
        m.colour = c;
        m.unlit = true;
        f.meshes.push_back(m);
    };
    unlit_box({-6, 0, -60}, {20, 20, 1}, {0, 0, 1, 1});          // far, left of the middle
    unlit_box({0.6f, 0, -3}, {0.5f, 0.5f, 0.5f}, {0, 1, 0, 1});  // near, right of it
    ScreenDraw quad;
    quad.rect = {0, 0, 20, 20};
    quad.colour = {1, 1, 1, 1};
    f.screen.push_back(quad);
    f.fog = {{1, 0, 0, 1}, 10.0f, 50.0f};
    const Shot shot = draw(f);
    const int far_x = kW / 2 - kW / 10, near_x = kW / 2 + kW / 10, mid_y = kH / 2;
    EXPECT_TRUE(near_colour(shot.at(far_x, mid_y), {255, 0, 0}, 6)) << "past its end: fog alone";
    EXPECT_TRUE(near_colour(shot.at(near_x, mid_y), {0, 255, 0}, 6)) << "before its start";
    EXPECT_TRUE(near_colour(shot.at(5, 5), {255, 255, 255})) << "the HUD";

    f.fog.end = 0.0f;  // no fog
    EXPECT_TRUE(near_colour(draw(f).at(far_x, mid_y), {0, 0, 255}, 6));
}

}  // namespace
