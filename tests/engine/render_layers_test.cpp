// Render layers by name, and what each camera of a frame draws as a headless run records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/ui.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Asking for a layer by name hands out a number on first use and the same one on later calls,
// while find only looks, so a failed find uses up no number: Radar still gets 1 after the miss.
TEST(LayersTest, NamesTakeTheLowestFreeNumberAndKeepIt) {
    Layers layers;
    EXPECT_EQ(layers.find("Default"), 0);
    EXPECT_EQ(layers.find("Radar"), -1);
    // Unused numbers read back as an empty name, yet an empty name must not match one of them.
    EXPECT_EQ(layers.find(""), -1);
    EXPECT_EQ(layers.layer("Radar"), 1);
    EXPECT_EQ(layers.layer("Invisible"), 2);
    EXPECT_EQ(layers.layer("Radar"), 1);
    EXPECT_EQ(layers.find("Invisible"), 2);
    EXPECT_EQ(layers.name(2), "Invisible");
    EXPECT_EQ(layers.name(7), "");
    EXPECT_EQ(layers.name(32), "");
    // Building a mask also registers names it has not met: Radar is already 1, and Dead takes 3,
    // the next free number.
    EXPECT_EQ(layers.mask({"Radar", "Dead"}), layer_bit(1) | layer_bit(3));
    EXPECT_EQ(layers.find("Dead"), 3);
    // Numbers 0 to 3 are taken by now, so the loop fills the rest up to the last one.
    for (int i = 4; i < Layers::kCount; ++i)
        EXPECT_EQ(layers.layer("L" + std::to_string(i)), i);
}

// What the camera of object `camera` draws in the last frame: the names of the objects whose
// meshes are on a layer it shows.
std::vector<std::string> drawn_by(TestWorld& t, const GameObject& camera) {
    const FrameDraw& f = t.world.last_draw();
    auto cam = std::find_if(f.cameras.begin(), f.cameras.end(),
                            [&](const CameraDraw& c) { return c.object == camera.id(); });
    std::vector<std::string> names;
    // A camera missing from the frame gives the same empty list as one that shows no mesh, so an
    // empty result alone does not prove that the camera ran.
    if (cam == f.cameras.end()) return names;
    for (const MeshDraw& m : f.meshes)
        if (shows(*cam, m))
            for (const auto& o : t.scene().objects())
                if (o->id() == m.object) names.push_back(o->name);
    return names;
}

TEST(RenderLayersTest, EachCameraDrawsOnlyItsLayersAndKeepsItsViewportAndShape) {
    TestWorld t;
    GameObject *eye = nullptr, *radar = nullptr, *marker = nullptr;
    t.load("Layers", [&](Scene& s) {
        eye = &s.create("Eye");
        auto& main = eye->add<Camera>();
        // Clearing two bits keeps the rest of the default mask, which is how Eye still sees Wall
        // on its untouched layer.
        main.culling_mask &= ~s.world().layers().mask({"Radar", "Invisible"});
        radar = &s.create("RadarCamera");
        auto& r = radar->add<Camera>();
        // Assigned whole rather than added to, so the radar loses the default layer and with it
        // Wall.
        r.culling_mask = s.world().layers().mask({"Radar"});
        r.viewport = {0.8f, 0.7f, 0.15f, 0.25f};
        r.shape = ViewShape::round;
        r.depth = 5;
        s.create("Wall").add<MeshRenderer>();
        marker = &s.create("Marker");
        marker->add<MeshRenderer>();
        marker->set_layer("Radar");
        // Neither camera's mask includes this layer, so the object must appear in neither list.
        GameObject& hidden = s.create("Hidden");
        hidden.add<MeshRenderer>();
        hidden.set_layer("Invisible");
    });
    t.step();
    using V = std::vector<std::string>;
    EXPECT_EQ(drawn_by(t, *eye), (V{"Wall"}));
    EXPECT_EQ(drawn_by(t, *radar), (V{"Marker"}));

    const FrameDraw& f = t.world.last_draw();
    // Stops the test here on a wrong count, since the checks below index both cameras.
    ASSERT_EQ(f.cameras.size(), 2u);
    EXPECT_EQ(f.cameras[1].object, radar->id());  // drawn last: the higher depth
    EXPECT_EQ(f.cameras[1].shape, ViewShape::round);
    EXPECT_EQ(f.cameras[1].viewport, (Rect{0.8f, 0.7f, 0.15f, 0.25f}));
    EXPECT_EQ(f.cameras[0].shape, ViewShape::rect);

    // Moving the marker to another layer takes it off the radar in the next frame.
    marker->set_layer("Invisible");
    t.step();
    EXPECT_EQ(drawn_by(t, *radar), V{});
    EXPECT_EQ(drawn_by(t, *eye), (V{"Wall"}));
}

TEST(RenderLayersTest, AViewportFollowsItsUiElementAndIsOffWhileItIsHidden) {
    // 1280 x 720 window over the 1280 x 720 canvas: a 200 x 200 element 20 from the top right.
    TestWorld t({{1280, 720}});
    GameObject *view = nullptr, *radar = nullptr;
    t.load("Viewport", [&](Scene& s) {
        s.create("Eye").add<Camera>();
        GameObject& canvas = s.create("Canvas");
        canvas.add<Canvas>();
        view = &s.create("RadarView", &canvas);
        // The offset runs from the top right corner, so the left edge lands at 1280 - 20 - 200 =
        // 1060 and the top at 20.
        view->add<Image>().place(Anchor::top_right, {-20, 20}, {200, 200});
        radar = &s.create("RadarCamera");
        radar->add<Camera>().depth = 1;
        radar->add<UiViewport>().element = view->get<Image>();
    });
    t.step();
    const FrameDraw& f = t.world.last_draw();
    ASSERT_EQ(f.cameras.size(), 2u);
    const Rect v = f.cameras[1].viewport;
    // The viewport is held in fractions of the window, so x is 1060 / 1280 = 0.828125 and is
    // scaled back to pixels to compare.
    EXPECT_FLOAT_EQ(v.x * 1280, 1060);
    EXPECT_FLOAT_EQ(v.y * 720, 20);
    EXPECT_FLOAT_EQ(v.w * 1280, 200);
    EXPECT_FLOAT_EQ(v.h * 720, 200);
    // Only the UI element is switched off; the radar object stays active, yet its camera leaves
    // the frame entirely.
    view->set_active(false);
    t.step();
    EXPECT_EQ(t.world.last_draw().cameras.size(), 1u);
    view->set_active(true);
    t.step();
    EXPECT_EQ(t.world.last_draw().cameras.size(), 2u);
}

TEST(RenderLayersTest, LookAtTurnsForwardToTheTargetAndAnIdIsFoundOnlyWhileItsObjectLives) {
    TestWorld t;
    GameObject *a = nullptr, *b = nullptr;
    t.load("Ids", [&](Scene& s) {
        a = &s.create("A");
        b = &s.create("B");
    });
    a->transform.set_local_position({1, 0, 1});
    // Seen from (1, 0, 1), the targets lie along -z, along (0.6, 0.8, 0), and straight down, where
    // the view direction is parallel to the vertical axis and a fixed up vector gives no sideways
    // direction.
    for (glm::vec3 target : {glm::vec3(1, 0, -9), glm::vec3(4, 4, 1), glm::vec3(1, -5, 1)}) {
        a->transform.look_at(target);
        const glm::vec3 want = glm::normalize(target - glm::vec3(1, 0, 1));
        EXPECT_LT(glm::distance(a->transform.forward(), want), 1e-5f);
    }
    // Taken before the destroy, so the later look-ups need not go through the pointer.
    const ObjectId id = b->id();
    EXPECT_EQ(t.scene().find_id(id), b);
    EXPECT_EQ(t.scene().find_id(a->id()), a);
    // A pointer kept from a look-up is good while nothing has been removed since.
    const std::uint64_t removals = t.scene().removals();
    t.step();
    EXPECT_EQ(t.scene().removals(), removals);
    t.scene().destroy(*b);
    EXPECT_EQ(t.scene().find_id(id), nullptr);  // waiting to go already counts as gone
    EXPECT_TRUE(b->destroyed());
    t.step();
    EXPECT_EQ(t.scene().find_id(id), nullptr);
    // The changed count tells a holder of a kept pointer to look it up again by id.
    EXPECT_NE(t.scene().removals(), removals);
    EXPECT_EQ(t.scene().find_id(12345), nullptr);
}

}  // namespace
