// The running game: the platform, the clock, input, UI, audio, the save store, the scene
// registry and the frame loop. One per process; tests make their own over the headless platform.
//
// A frame: input -> UI touches -> update of active components -> sequences and delayed calls ->
// destroyed objects removed -> requested scene change -> draw (3D, UI, on_gui) -> store flush.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/input_script.h"
#include "engine/layers.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/textures.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace engine {

class Gui;

using SceneBuilder = std::function<void(Scene&)>;

struct WorldOptions {
    std::uint64_t seed = 1;
};

class World {
public:
    explicit World(Platform& platform, WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Platform& platform() { return *platform_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Prefs& prefs() { return prefs_; }
    Random& random() { return random_; }
    Textures& textures() { return textures_; }
    UiSystem& ui() { return ui_; }
    Layers& layers() { return layers_; }  // the render layers' names, for every scene
    AudioDevice& audio() { return platform_->audio(); }
    // What the app (or a test) hands the game for this run: analytics, remote settings, ads,
    // launch options. Its owned entries end after every scene has ended.
    Services& services() { return services_; }
    const Services& services() const { return services_; }

    // --- scenes
    void register_scene(std::string name, SceneBuilder builder);
    bool has_scene(std::string_view name) const;
    std::vector<std::string> scene_names() const;
    // Takes effect at the end of the frame. An unknown name is an error line and nothing else.
    void load_scene(std::string_view name);
    // Loads at once, outside a frame: the first scene, and tests.
    bool load_scene_now(std::string_view name);
    Scene* scene() { return scene_.get(); }
    // A scene that outlives every scene change and draws above it: full-screen overlays such
    // as the rewarded-video player. Its UI takes touches first.
    Scene& overlay() { return *overlay_; }
    std::string scene_name() const { return scene_ ? scene_->name() : std::string(); }
    std::uint64_t scene_loads() const { return scene_loads_; }

    // --- the loop
    void frame();                    // one frame of the platform's length
    void frame(double unscaled_dt);  // step() and show()
    // One frame of the game without showing it: the window runs whole fixed steps for the
    // real time that passed, then shows the last picture once.
    void step(double unscaled_dt);
    void show();  // draws the last step's picture, if there is a renderer, and presents it
    // Hears the player's input (the platform's events and the script's), not a bot's injected
    // input; null stops. The listener outlives its use.
    void set_input_listener(InputScriptRecorder* recorder) { recorder_ = recorder; }
    void set_input_script(std::vector<ScriptCommand> commands);
    bool input_script_finished() const { return !script_ || script_->finished(); }
    void request_quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }
    // Runs `fn` on the main thread at the start of the next frame; safe from any thread.
    void post(std::function<void()> fn);
    // Feeds input in the next frame, after the platform's own events (tests, bots).
    void inject_input(std::function<void(Input&)> fn) { injected_.push_back(std::move(fn)); }
    // The app went to the background or is quitting: everything changed reaches the disk.
    void save_now();

    // --- screen and canvas
    glm::ivec2 screen_size() const { return platform_->screen_size(); }
    float ui_scale() const;         // window pixels per canvas unit
    glm::vec2 canvas_size() const;  // the reference size widened to the window's shape
    glm::vec2 screen_to_canvas(glm::vec2 p) const { return p / ui_scale(); }
    glm::vec2 canvas_to_screen(glm::vec2 p) const { return p * ui_scale(); }
    // Physical size check for touch controls: canvas units that make `dp` density pixels.
    float dp_to_canvas(float dp) const;

    const FrameDraw& last_draw() const { return draw_; }
    // False (a low graphics quality): particles still fly but none is drawn.
    bool show_particles = true;
    TextBuffers& draw_texts() { return draw_texts_; }  // for the texts of the frame being drawn
    // Runs after a frame is drawn and before it is shown (screenshots read it here).
    std::function<void(Renderer&)> on_drawn;
    bool open_url(const std::string& url);

    // Called by the scene while it destroys an object.
    void object_removed(const GameObject& object) { ui_.forget(object); }

private:
    void change_scene(const std::string& name);
    void build_draw();
    void collect_draws(Scene& scene, bool lead);
    void fill_mesh(MeshDraw& draw, const Component& renderer);
    void append_mesh(const Component& renderer);
    bool static_kept(const Scene& scene) const {
        return static_.scene == &scene && static_.stamp == scene.static_stamp();
    }
    void keep_static_meshes(Scene& scene);
    void check_static_meshes() const;
    void run_on_gui(Scene& scene, Gui& gui);
    void run_posted();

    Platform* platform_;
    Time time_;
    Input input_;
    Prefs prefs_;
    Random random_;
    Textures textures_;
    UiSystem ui_;
    Layers layers_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> overlay_;
    std::optional<std::string> pending_scene_;
    std::uint64_t scene_loads_ = 0;
    std::unique_ptr<InputScriptPlayer> script_;
    InputScriptRecorder* recorder_ = nullptr;
    FrameDraw draw_;
    // The lead scene's static level pieces head draw_.meshes and stay there between frames
    // while its static stamp holds: hundreds of boxes that never move are not walked each frame.
    struct KeptStatic {
        const Scene* scene = nullptr;  // null: nothing kept
        std::uint64_t stamp = 0;
        std::vector<const Component*> pieces;  // drawn, in the order of their draws
        std::vector<const Component*> moving;  // the scene's other mesh renderers
    } static_;
    TextBuffers draw_texts_;
    std::size_t meshes_used_ = 0;  // entries of draw_.meshes written this frame
    std::uint64_t draw_passes_ = 0;
    bool quit_ = false;
    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> running_posted_;
    std::vector<std::function<void(Input&)>> injected_;
    Services services_;  // last: ends first, while what its services post to still stands
};

}  // namespace engine
