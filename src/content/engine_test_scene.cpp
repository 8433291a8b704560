/*
 * Builds a small scene with a camera, a ground plane, a flat red box and one button, and counts
 * presses of that button. A press runs the button's listener, which calls PressCounter::pressed to
 * raise the count, log it, rewrite the button's label and play a click. The builder makes the
 * label and the sound and hands the counter plain pointers to them.
 */
#include "content/engine_test_scene.h"

#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace content {

namespace {

// Counts presses of the test button and says so in the log, so runs can be compared.
class PressCounter : public engine::Component {
public:
    // Both pointers are used unchecked in pressed(), so they must be set before the first press
    // can arrive.
    engine::Text* label = nullptr;
    engine::AudioSource* sound = nullptr;
    int presses = 0;

    // The count goes up first, so the log and the label agree: the first press gives "1 time" and
    // "Pressed 1".
    void pressed() {
        ++presses;
        engine::log::info("Test scene: TestButton pressed {} time{}", presses,
                          presses == 1 ? "" : "s");
        label->text = "Pressed " + std::to_string(presses);
        sound->play();
    }
};

}  // namespace

void build_engine_test_scene(engine::Scene& scene) {
    using namespace engine;
    GameObject& cam = scene.create("Main Camera");
    cam.transform.set_local_position({0, 1.5f, 4});
    auto& camera = cam.add<Camera>();
    camera.clear_colour = rgb(40, 60, 90);

    GameObject& ground = scene.create("Ground");
    ground.transform.set_local_scale({20, 1, 20});
    ground.add<MeshRenderer>().mesh = MeshKind::plane;
    ground.get<MeshRenderer>()->colour = rgb(90, 90, 80);

    GameObject& box = scene.create("RedBox");
    box.transform.set_local_position({-1.2f, 1.0f, 0});
    box.transform.set_local_scale({1.5f, 1.5f, 1.5f});
    auto& mr = box.add<MeshRenderer>();
    mr.colour = rgb(220, 30, 30);
    mr.unlit = true;  // a flat colour that a screenshot test can find

    GameObject& canvas = scene.create("Canvas");
    canvas.add<Canvas>();

    GameObject& btn = scene.create("TestButton", &canvas);
    btn.add<Image>().colour = rgb(30, 110, 200);
    btn.get<Image>()->place(Anchor::right, {-200, 0}, {280, 110});
    auto& button = btn.add<Button>();

    // A child of the button, stretched with no inset, so the text covers the button's own
    // rectangle.
    GameObject& label = scene.create("Label", &btn);
    auto& text = label.add<Text>();
    text.place(Anchor::stretch, {0, 0}, {0, 0});
    text.text = "Press";
    text.font_size = 44;
    text.bold = true;

    GameObject& logic = scene.create("PressCounter");
    auto& counter = logic.add<PressCounter>();
    counter.label = &text;
    auto& sound = logic.add<AudioSource>();
    sound.clip = clips::click();
    counter.sound = &sound;
    button.add_listener([&counter] { counter.pressed(); });
}

}  // namespace content
