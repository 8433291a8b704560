// Sections: the marker at a control; the compound; the shooting range; the tutorial's panels;
// the whole scene.
#include "content/training_scene.h"

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "content/level_data.h"
#include "content/mission_scene.h"
#include "content/ui_kit.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/effects/camera_shake_script.h"
#include "game/tutorial/instruction_controller.h"
#include "game/tutorial/range_target.h"
#include "game/tutorial/shooting_range.h"
#include "kit/fps_player.h"
#include "kit/touch_controls.h"

namespace content {

using namespace engine;
using game::InstructionController;

namespace {

// --- the marker at a control

// A yellow arrow that sits beside the control its panel teaches and points at it: above a
// control in the lower half of the screen, below one in the upper half. It follows the control
// wherever the controls are laid out for the screen. Its panel shows and hides it.
class ControlMarker : public Component {
public:
    const UIElement* target = nullptr;
    Image* arrow = nullptr;
    TextureId down = kNoTexture, up = kNoTexture;
    float size = 64.0f;

    void late_update() override {
        if (!target || !arrow) return;
        const Rect t = target->rect();
        const GameObject* parent = arrow->game_object().transform.parent();
        const UIElement* frame = parent ? parent->get<UIElement>() : nullptr;
        const glm::vec2 origin = frame ? frame->rect().min() : glm::vec2(0.0f);
        const float bob = 6.0f * std::sin(float(world().time().unscaled_time()) * 6.0f);
        // A zone as big as the look pad is pointed at from its middle, a button from its edge.
        const bool zone = t.h > world().canvas_size().y * 0.4f;
        const bool below = !zone && t.centre().y < world().canvas_size().y * 0.5f;
        const float tip = zone ? t.centre().y : below ? t.max().y + 4.0f : t.min().y - 4.0f;
        const glm::vec2 at{t.centre().x - size * 0.5f, below ? tip + bob : tip - size - bob};
        arrow->sprite = below ? up : down;
        arrow->place(Anchor::top_left, at - origin, {size, size});
    }
};

// An arrow pointing down (or up), white on clear with a dark rim; tinted by its image.
TextureId arrow_texture(Textures& textures, bool pointing_up) {
    const char* name = pointing_up ? "tutorial_arrow_up" : "tutorial_arrow_down";
    if (TextureId id = textures.find(name)) return id;
    constexpr int n = 32;
    ui::Pixels p(n, n);
    const Colour rim = rgb(20, 20, 20), fill = rgb(255, 255, 255);
    for (int pass = 0; pass < 2; ++pass) {
        const int inset = pass == 0 ? 0 : 2;
        const Colour c = pass == 0 ? rim : fill;
        p.rect(11 + inset, 0 + inset, 10 - 2 * inset, 16, c);  // the shaft
        for (int row = 0; row < 16 - inset; ++row) {           // the head, widest at its top
            const int half = 15 - row - inset;
            p.rect(16 - half, 14 + row, 2 * half, 1, c);
        }
    }
    if (pointing_up) {  // the same arrow, upside down
        ui::Pixels flipped(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n * 4; ++x)
                flipped.rgba[std::size_t(y) * n * 4 + std::size_t(x)] =
                    p.rgba[std::size_t(n - 1 - y) * n * 4 + std::size_t(x)];
        return flipped.put(textures, name);
    }
    return p.put(textures, name);
}

// --- the compound

LevelBox box(const char* name, glm::vec3 position, glm::vec3 size, unsigned colour,
             const char* texture, float uv_scale, bool solid = true) {
    LevelBox b;
    b.name = name;
    b.position = position;
    b.size = size;
    b.colour = ui::hex(colour);
    b.texture = texture;
    b.uv_scale = uv_scale;
    b.solid = solid;
    return b;
}

// A yard 30 m by 30 m of the industrial location's concrete and metal, with crates to hide
// behind and a low wall to jump. The range lies along its far side.
void build_compound(Scene& s) {
    build_level_boxes(s,
                      {box("Floor", {0, -0.5f, 0}, {32, 1, 32}, 0x7d8084, "concrete", 8),
                       box("WallNorth", {0, 2.5f, -15.5f}, {32, 5, 1}, 0x6d7278, "metal", 10),
                       box("WallSouth", {0, 2.5f, 15.5f}, {32, 5, 1}, 0x6d7278, "metal", 10),
                       box("WallWest", {-15.5f, 2.5f, 0}, {1, 5, 30}, 0x6d7278, "metal", 10),
                       box("WallEast", {15.5f, 2.5f, 0}, {1, 5, 30}, 0x6d7278, "metal", 10),
                       box("Hut", {-10, 1.75f, -9}, {7, 3.5f, 6}, 0x8b7a62, "brick", 3),
                       box("Crate0", {-4, 0.6f, 4}, {1.2f, 1.2f, 1.2f}, 0x9a7a4a, "planks", 1),
                       box("Crate1", {-2.6f, 0.5f, 4.4f}, {1, 1, 1}, 0x9a7a4a, "planks", 1),
                       box("Crate2", {-3.4f, 1.7f, 4.1f}, {1, 1, 1}, 0x8a6a3a, "planks", 1),
                       box("JumpWall", {-6, 0.4f, 9}, {5, 0.8f, 0.5f}, 0x7b6f5a, "stone", 2),
                       box("Barrels", {-12, 0.6f, 10}, {1.4f, 1.2f, 2.8f}, 0x4f6a3c, "metal", 1)});
    s.light.colour = ui::hex(0xf2efe6);
    s.light.direction = glm::normalize(glm::vec3(-0.5f, -1.0f, -0.35f));
    s.light.ambient = 0.4f;
}

// --- the shooting range

// A target on a post, its object the foot of the post; faces +z, towards the firing line.
GameObject& range_target(Scene& s, GameObject& range, int n, glm::vec3 foot) {
    GameObject& t = s.create("Target" + std::to_string(n), &range);
    t.transform.set_local_position(foot);
    auto part = [&](const char* name, glm::vec3 at, glm::vec3 size, Colour c) -> GameObject& {
        GameObject& o = s.create(name, &t);
        o.transform.set_local_position(at);
        o.transform.set_local_scale(size);
        o.add<MeshRenderer>().colour = c;
        return o;
    };
    part("Post", {0, 0.55f, 0}, {0.08f, 1.1f, 0.08f}, rgb(90, 70, 50));
    GameObject& board = part("Board", {0, 1.45f, 0}, {0.7f, 0.9f, 0.06f}, rgb(236, 232, 220));
    part("Ring", {0, 1.5f, 0.035f}, {0.4f, 0.4f, 0.01f}, rgb(30, 30, 30));
    part("Bull", {0, 1.5f, 0.042f}, {0.14f, 0.14f, 0.01f}, rgb(210, 40, 30));
    t.add<game::RangeTarget>().board = &board;
    return t;
}

// The range: five targets at 10 to 11 m, a firing line and lane stripes, and the start point
// just behind the firing line. Nothing of it is solid, so a hidden range leaves no wall behind.
void build_range(Scene& s, GameObject& player) {
    GameObject& range = s.create("ShootingRange");
    range.transform.set_local_position({6, 0, 0});
    auto flat = [&](const std::string& name, glm::vec3 at, glm::vec3 size, Colour c) {
        GameObject& o = s.create(name, &range);
        o.transform.set_local_position(at);
        o.transform.set_local_scale(size);
        o.add<MeshRenderer>().colour = c;
    };
    flat("FiringLine", {0, 0.01f, 2}, {11, 0.02f, 0.25f}, rgb(230, 190, 40));
    for (int i = 0; i <= 5; ++i)
        flat("Lane" + std::to_string(i), {-5.5f + 2.2f * float(i), 0.01f, -3}, {0.1f, 0.02f, 10},
             rgb(220, 220, 210));
    for (int i = 0; i < 5; ++i)
        range_target(s, range, i, {-4.4f + 2.2f * float(i), 0, -7 + 1.5f * float(i % 2)});

    GameObject& point = s.create("PlayerPoint", &range);
    point.transform.set_local_position({0, 0, 4});  // behind the bench, facing the targets

    auto& sr = range.add<game::ShootingRange>();
    sr.playerPostion = &player;
    sr.playerPoint = &point;
}

// --- the tutorial's panels

struct Lesson {
    const char* control;
    const char* panel;
    const char* line;
};
constexpr Lesson kLessons[] = {
    {"Move", "MoveInstruction", "Put your left thumb down and drag it to walk."},
    {"Rotate", "RotateInstruction", "Drag on the right of the screen to look around."},
    {"cronch", "CronchInstruction", "Tap CROUCH to duck behind cover."},
    {"jump", "JumpInstruction", "Tap JUMP to get over low walls."},
    {"shoot", "ShootInstruction", "Tap FIRE to shoot. Knock the targets down!"},
    {"reload", "ReloadInstruction", "Tap RELOAD to fill your magazine."},
    {"pick", "PickInstruction", "Tap PICK to take up a weapon or ammunition."},
    {"switch", "SwitchInstruction", "Tap SWITCH to change weapons."},
    {"zoom", "ZoomInstruction", "Tap ZOOM to aim through the sight."},
    {"run", "RunInstruction", "Tap RUN to sprint."},
    {"grenade", "GrenadeInstruction", "Tap GRENADE to throw a grenade."},
};

// A frame that never takes a touch: the controls under it must stay usable.
GameObject& see_through_panel(Scene& s, GameObject& parent, const std::string& name, Anchor anchor,
                              glm::vec2 pos, glm::vec2 size) {
    GameObject& p = ui::panel(s, parent, name, anchor, pos, size, rgb(10, 16, 24, 215));
    p.get<Image>()->raycast_target = false;
    return p;
}

}  // namespace

// --- the whole scene

InstructionController& build_training_scene(Scene& s) {
    build_compound(s);

    // The scene's own start point, by the hut; the range puts the player on its firing line.
    kit::PlayerOptions options;
    GameObject& player = kit::build_player(s, {-6, 0, 12}, options);
    if (GameObject* eye = player.find_child("Main Camera")) {
        if (auto* cam = eye->get<Camera>()) cam->clear_colour = ui::hex(0x8ea3b5);
        eye->add<game::CameraShakeScript>();  // its "Shake" button tries the camera's shake
    }
    build_range(s, player);

    GameObject* controls = s.find_any("TouchControls");
    GameObject& canvas = ui::canvas(s, "TutorialCanvas", 8);
    GameObject& host = s.create("InstructionController", &canvas);
    auto& ic = host.add<InstructionController>();

    GameObject* InstructionController::*panels[] = {
        &InstructionController::moveObj,   &InstructionController::rotateObj,
        &InstructionController::cronchObj, &InstructionController::jumpObj,
        &InstructionController::shootObj,  &InstructionController::reloadObj,
        &InstructionController::pickObj,   &InstructionController::switchObj,
        &InstructionController::zoomObj,   &InstructionController::runObj,
        &InstructionController::grenadeObj};
    GameObject* InstructionController::*buttons[] = {
        &InstructionController::moveBtn,   &InstructionController::rotateBtn,
        &InstructionController::cronchBtn, &InstructionController::jumpBtn,
        &InstructionController::shootBtn,  &InstructionController::reloadBtn,
        &InstructionController::pickBtn,   &InstructionController::switchBtn,
        &InstructionController::zoomBtn,   &InstructionController::runBtn,
        &InstructionController::grenadeBtn};
    const TextureId down = arrow_texture(s.world().textures(), false);
    const TextureId up = arrow_texture(s.world().textures(), true);
    for (std::size_t i = 0; i < std::size(kLessons); ++i) {
        const Lesson& l = kLessons[i];
        GameObject& panel = see_through_panel(s, canvas, l.panel, Anchor::top, {0, 120}, {760, 84});
        ui::hud_text(s, panel, std::string(l.panel) + "Text", l.line, Anchor::stretch, {0, 0},
                     {-24, 0}, 32);
        GameObject* control = controls ? controls->find_child(l.control) : nullptr;
        // The stick is pointed at by its ring, where the thumb goes, not by its whole zone.
        GameObject* ring = control ? control->find_child(std::string(l.control) + "Ring") : nullptr;
        GameObject& marker = s.create(std::string(l.panel) + "Marker", &panel);
        Image& arrow = marker.add<Image>();
        arrow.raycast_target = false;
        arrow.colour = ui::kAccent;
        auto& m = marker.add<ControlMarker>();
        GameObject* pointed = ring ? ring : control;
        m.target = pointed ? pointed->get<UIElement>() : nullptr;
        m.arrow = &arrow;
        m.down = down;
        m.up = up;
        panel.set_active(i == 0);
        ic.*panels[i] = &panel;
        ic.*buttons[i] = control;
    }

    GameObject& thanks =
        see_through_panel(s, canvas, "ThanksPanel", Anchor::centre, {0, -40}, {700, 300});
    Text& title =
        ui::text(s, thanks, "ThanksTitle", "WELL DONE!", Anchor::top, {0, 24}, {640, 64}, 48);
    title.bold = true;
    title.colour = ui::kAccent;
    ui::text(s, thanks, "ThanksText", "Thank you for training.", Anchor::top, {0, 96}, {640, 40},
             30);
    ui::text(s, thanks, "ThanksText2", "You are ready for your first mission.", Anchor::top,
             {0, 140}, {640, 40}, 26);
    ui::button(s, thanks, "Proceed", "PROCEED", Anchor::bottom, {0, -30}, {280, 84},
               [&ic] { ic.Procced(); });
    thanks.set_active(false);
    ic.thanksObj = &thanks;
    return ic;
}

}  // namespace content
