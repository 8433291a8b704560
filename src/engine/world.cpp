#include "engine/world.h"

#include <algorithm>
#include <cassert>

#include "engine/gui.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/small_sort.h"

namespace engine {

World::World(Platform& platform, WorldOptions options)
    : platform_(&platform), random_(options.seed), ui_(*this) {
    // The white pixel: every plain-colour quad can share one texture path.
    textures_.put("white", 1, 1, {255, 255, 255, 255});
    overlay_ = std::make_unique<Scene>(*this, "Overlay");
    overlay_->begin();
}

World::~World() {
    if (scene_) scene_->end();
    scene_.reset();
    overlay_->end();
    overlay_.reset();
    save_now();
}

void World::register_scene(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}

bool World::has_scene(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}

std::vector<std::string> World::scene_names() const {
    std::vector<std::string> out;
    for (const auto& [name, _] : builders_)
        out.push_back(name);
    return out;
}

void World::load_scene(std::string_view name) {
    if (!has_scene(name)) {
        log::error("Scenes: [unknown] no scene named \"{}\"; staying in \"{}\"", name,
                   scene_name());
        return;
    }
    pending_scene_ = std::string(name);
}

bool World::load_scene_now(std::string_view name) {
    if (!has_scene(name)) {
        log::error("Scenes: [unknown] no scene named \"{}\"", name);
        return false;
    }
    change_scene(std::string(name));
    return true;
}

void World::change_scene(const std::string& name) {
    if (scene_) scene_->end();
    ui_.clear();
    static_ = {};  // the next scene may stand where this one stood
    scene_.reset();
    // Behind the loading screen: the one moment a slow save-log fold goes unseen.
    prefs_.flush();
    prefs_.checkpoint();
    input_.cancel_all_touches();  // a finger on the old screen does not press the new one
    scene_ = std::make_unique<Scene>(*this, name);
    scene_->scheduler().set_clocks(time_.time(), time_.unscaled_time(), time_.frame_count());
    ++scene_loads_;
    builders_.find(name)->second(*scene_);
    scene_->begin();
}

void World::set_input_script(std::vector<ScriptCommand> commands) {
    script_ = std::make_unique<InputScriptPlayer>(std::move(commands));
}

void World::post(std::function<void()> fn) {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(fn));
}

void World::run_posted() {
    {
        std::lock_guard lock(posted_mutex_);
        running_posted_.swap(posted_);
    }
    for (auto& fn : running_posted_)
        fn();
    running_posted_.clear();
}

void World::save_now() {
    prefs_.flush();
    prefs_.checkpoint();
}

void World::frame() {
    frame(platform_->frame_seconds());
}

void World::frame(double unscaled_dt) {
    step(unscaled_dt);
    show();
}

void World::step(double unscaled_dt) {
    time_.advance(unscaled_dt);
    run_posted();

    input_.begin_frame();
    PlatformEvents events;
    if (recorder_) {
        recorder_->begin_frame(time_.frame_count(), ui_scale());
        input_.set_listener(recorder_);
    }
    platform_->poll(input_, events);
    if (script_) script_->feed(*this, time_.unscaled_time());
    input_.set_listener(nullptr);
    if (!injected_.empty()) {
        auto injected = std::move(injected_);
        injected_.clear();
        for (auto& fn : injected)
            fn(input_);
    }
    // The platform or a script's focus lines: either way the game saves and falls silent.
    if (events.entered_background) input_.app_background();
    if (input_.went_to_background()) {
        audio().set_muted(true);
        save_now();
    }
    if (events.entered_foreground || input_.came_to_foreground()) audio().set_muted(false);
    if (events.quit) quit_ = true;
    audio().update(unscaled_dt);

    if (scene_) {
        scene_->scheduler().set_clocks(time_.time(), time_.unscaled_time(), time_.frame_count());
        ui_.process_touches();
        scene_->update_frame();
        scene_->scheduler().step();
        scene_->remove_destroyed();
    }
    overlay_->scheduler().set_clocks(time_.time(), time_.unscaled_time(), time_.frame_count());
    if (!scene_) ui_.process_touches();
    overlay_->update_frame();
    overlay_->scheduler().step();
    overlay_->remove_destroyed();
    if (pending_scene_) {
        std::string name = std::move(*pending_scene_);
        pending_scene_.reset();
        change_scene(name);
    }
    build_draw();
    if (prefs_.dirty()) prefs_.flush();
}

float World::ui_scale() const {
    glm::vec2 s = glm::vec2(screen_size());
    float scale = std::min(s.x / kReferenceSize.x, s.y / kReferenceSize.y);
    return scale > 0.0f ? scale : 1.0f;
}

glm::vec2 World::canvas_size() const {
    return glm::vec2(screen_size()) / ui_scale();
}

float World::dp_to_canvas(float dp) const {
    return dp * platform_->dpi() / 160.0f / ui_scale();
}

bool World::open_url(const std::string& url) {
    return platform_->open_url(url);
}

void World::fill_mesh(MeshDraw& md, const Component& c) {
    const GameObject& o = c.game_object();
    const auto& mr = static_cast<const MeshRenderer&>(c);
    md.mesh = mr.mesh;
    md.model = o.transform.draw_matrix(draw_passes_);
    md.colour = mr.colour;
    md.texture = mr.texture;
    md.uv_scale = mr.uv_scale;
    md.layer_bit = layer_bit(o.layer);
    md.unlit = mr.unlit;
    md.static_geometry = mr.static_geometry;
    md.object = o.id();
}

void World::append_mesh(const Component& c) {
    // Last frame's entries past the kept ones are written over, not cleared and built anew.
    if (meshes_used_ < draw_.meshes.size())
        fill_mesh(draw_.meshes[meshes_used_], c);
    else
        fill_mesh(draw_.meshes.emplace_back(), c);
    ++meshes_used_;
}

namespace {
bool drawn(const Component& c) {
    return c.enabled() && c.game_object().active_in_hierarchy();
}

// A fight's figures are hundreds of parts, each a renderer, an object and its parent far apart
// in memory: waiting on each in turn is most of the pass. Ask for them ahead of use in stages,
// each read only once the step before has had time to come in: the renderer, then its object's
// first three lines (flags and versions, draw matrix, local matrix), then its parent's first two.
template <typename Renderers, typename Append>
void for_each_drawn(const Renderers& renderers, Append&& append) {
    constexpr std::size_t kStep = 4;
    const std::size_t n = renderers.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 3 * kStep < n) __builtin_prefetch(renderers[i + 3 * kStep]);
        if (i + 2 * kStep < n) {
            const char* o = reinterpret_cast<const char*>(&renderers[i + 2 * kStep]->game_object());
            for (std::ptrdiff_t line = 0; line < 3; ++line)
                __builtin_prefetch(o + 64 * line);
        }
        if (i + kStep < n) {
            if (const GameObject* p = renderers[i + kStep]->game_object().transform.parent()) {
                __builtin_prefetch(p);
                __builtin_prefetch(reinterpret_cast<const char*>(p) + 64);
            }
        }
        if (drawn(*renderers[i])) append(*renderers[i]);
    }
}
}  // namespace

void World::keep_static_meshes(Scene& scene) {
    // Called with nothing written yet: the static pieces go first, the rest follow each frame.
    static_.scene = &scene;
    static_.stamp = scene.static_stamp();
    static_.pieces.clear();
    static_.moving.clear();
    for (const Component* c : scene.mesh_renderers()) {
        if (!static_cast<const MeshRenderer*>(c)->static_geometry) {
            static_.moving.push_back(c);
            continue;
        }
        Scene::keep_static(*c);  // switched off now, it still tells when it comes back on
        if (!drawn(*c)) continue;
        static_.pieces.push_back(c);
        append_mesh(*c);
    }
}

#ifndef NDEBUG
void World::check_static_meshes() const {
    // A static piece moved, recoloured or put on another layer after it was first drawn would
    // be drawn where it was: the kept list must match what a fresh one would say.
    FrameDraw fresh;
    World& self = const_cast<World&>(*this);
    std::swap(self.draw_.meshes, fresh.meshes);
    for (const Component* c : static_.pieces)
        self.fill_mesh(self.draw_.meshes.emplace_back(), *c);
    std::swap(self.draw_.meshes, fresh.meshes);
    for (std::size_t i = 0; i < static_.pieces.size(); ++i) {
        const MeshDraw &kept = draw_.meshes[i], &now = fresh.meshes[i];
        const bool same = kept.mesh == now.mesh && kept.model == now.model &&
                          kept.colour == now.colour && kept.texture == now.texture &&
                          kept.uv_scale == now.uv_scale && kept.layer_bit == now.layer_bit &&
                          kept.unlit == now.unlit && drawn(*static_.pieces[i]) &&
                          static_cast<const MeshRenderer*>(static_.pieces[i])->static_geometry;
        if (!same)
            log::error("Draw: [static] \"{}\" changed after it was first drawn",
                       static_.pieces[i]->game_object().name);
        assert(same);
    }
    assert(std::none_of(static_.moving.begin(), static_.moving.end(), [](const Component* c) {
        return static_cast<const MeshRenderer*>(c)->static_geometry;
    }));
}
#endif

void World::collect_draws(Scene& scene, bool lead) {
    const glm::ivec2 screen = screen_size();
    ++draw_passes_;
    for (const Component* c : scene.cameras()) {
        if (!drawn(*c)) continue;
        const auto* cam = static_cast<const Camera*>(c);
        CameraDraw& cd = draw_.cameras.emplace_back();
        cd.view = cam->view_matrix();
        cd.projection = cam->projection_matrix(screen);
        cd.culling_mask = cam->culling_mask;
        cd.viewport = cam->viewport;
        cd.clear_colour = cam->clear_colour;
        cd.clear_colour_buffer = cam->clear_colour_buffer;
        cd.depth = cam->depth;
        cd.shape = cam->shape;
        cd.object = c->game_object().id();
    }
    if (lead) {
        if (!static_kept(scene)) keep_static_meshes(scene);
#ifndef NDEBUG
        check_static_meshes();
#endif
        for_each_drawn(static_.moving, [this](const Component& c) { append_mesh(c); });
    } else {
        for_each_drawn(scene.mesh_renderers(), [this](const Component& c) { append_mesh(c); });
    }
    const auto* particles = scene.services().find<ParticleSpace>();
    if (particles && show_particles) particles->collect(draw_.particles);
}

void World::run_on_gui(Scene& scene, Gui& gui) {
    scene.for_each_gui([&gui](Component& c) { c.on_gui(gui); });
}

void World::build_draw() {
    draw_texts_.reclaim(draw_.screen);
    // All but the kept static pieces at the head of the meshes are written anew.
    meshes_used_ = scene_ && static_kept(*scene_) ? static_.pieces.size() : 0;
    draw_.cameras.clear();
    draw_.screen.clear();
    draw_.particles.clear();
    draw_.screen_size = screen_size();
    draw_.light = scene_ ? scene_->light : DirectionalLight{};
    draw_.fog = scene_ ? scene_->fog : DistanceFog{};
    if (scene_) collect_draws(*scene_, true);
    collect_draws(*overlay_, false);
    draw_.meshes.resize(meshes_used_);
    small_stable_sort(draw_.cameras.begin(), draw_.cameras.end(),
                      [](const CameraDraw& a, const CameraDraw& b) { return a.depth < b.depth; });
    ui_.draw(draw_.screen);
    Gui gui(draw_.screen, input_, screen_size(), &draw_texts_);
    if (scene_) run_on_gui(*scene_, gui);
    run_on_gui(*overlay_, gui);
}

void World::show() {
    if (Renderer* r = platform_->renderer()) {
        r->draw(draw_, textures_);
        if (on_drawn) on_drawn(*r);
        platform_->present();
    }
}

}  // namespace engine
