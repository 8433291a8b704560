// One loaded scene: its objects in creation order, its sequences and delayed calls.
// Everything in it ends when another scene is loaded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/draw_list.h"
#include "engine/game_object.h"
#include "engine/scheduler.h"
#include "engine/services.h"

namespace engine {

class World;
class Scene;

// A template object: builds an object (and its children) in a scene; instantiate places it.
using Prefab = std::function<GameObject&(Scene&)>;

class Scene {
public:
    Scene(World& world, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    DirectionalLight light;  // the sun of this scene
    DistanceFog fog;         // the haze its cameras see through; none by default
    World& world() const { return *world_; }
    Scheduler& scheduler() { return scheduler_; }
    // What this scene keeps for the components in it (the kit's hooks, its pickups); it ends
    // with the scene, after the scene's objects.
    Services& services() { return services_; }
    const Services& services() const { return services_; }

    GameObject& create(std::string name, GameObject* parent = nullptr);
    // Builds the prefab, then places its root; its components wake together after it is built.
    GameObject& instantiate(const Prefab& prefab, glm::vec3 position,
                            glm::quat rotation = glm::quat(1, 0, 0, 0));
    void destroy(GameObject& object);  // at the end of this frame, with its children

    // Active objects only, as the game looks things up.
    GameObject* find(std::string_view name) const;
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    // The same into `out` (cleared first): a list kept from frame to frame costs no allocation.
    void find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const;
    // Any object, active or not (wiring a scene's panels at build time).
    GameObject* find_any(std::string_view name) const;
    // The object of `id` while it lives (not destroyed, nor waiting to be): a reference that
    // cannot dangle.
    GameObject* find_id(ObjectId id) const;
    // New after each end-of-frame removal of destroyed objects: a pointer kept from an earlier
    // look-up (and checked for destroyed()) is good while this stays the same.
    std::uint64_t removals() const { return removals_; }

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // Components of one role in creation order (by object, then on the object), active or not,
    // kept as components are added and objects removed; a frame reads these, not every object.
    const std::vector<Component*>& cameras() const { return cameras_.items; }
    const std::vector<Component*>& mesh_renderers() const { return meshes_.items; }
    const std::vector<Component*>& canvases() const { return canvases_.items; }
    // Calls `fn` for each component with an on_gui of an active object, in creation order;
    // components added meanwhile are visited when they come after the one being called.
    template <typename Fn>
    void for_each_gui(Fn&& fn) {
        visit(gui_, 0, [&](Component& c) {
            if (live(c)) fn(c);
        });
    }
    template <typename T>
    std::vector<T*> find_components() const {  // of active objects, enabled or not
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (o->active_in_hierarchy())
                for (const auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }

    // --- driven by the world
    void begin();         // after the builder: awake/on_enable in creation order, then start
    void update_frame();  // start where due, update, late_update
    void remove_destroyed();
    void end();  // on_disable / on_destroy of everything, drop what waits
    bool lifecycle_live() const { return live_ && suspend_ == 0; }

    // The static level pieces are drawn from a list kept between frames. Their set changes when
    // a mesh renderer comes or goes, or a static piece (or an object above it) is switched on or
    // off or hung elsewhere; this stamp is new after each such change. A static piece's own
    // place, look and layer are fixed once it has been drawn.
    std::uint64_t static_stamp() const { return meshes_.changes + static_changes_; }
    void static_changed() { ++static_changes_; }
    // `piece` is one of the kept static pieces: its object and those above it say so when they
    // change.
    static void keep_static(const Component& piece);

private:
    friend class GameObject;
    // Components kept in creation order; `changes` tells a visit in progress to find its place.
    struct ComponentList {
        std::vector<Component*> items;
        std::uint64_t changes = 0;
        void insert(Component& c);
        void drop_destroyed();
    };
    void listed(Component& c);  // a component was added to one of this scene's objects
    // is_active_and_enabled(), read in place: the frame's visits ask it of every component.
    static bool live(const Component& c) {
        return c.enabled_ && c.object_->active_in_hierarchy_ && !c.object_->destroy_pending_;
    }
    friend class Tag;
    void retagged(GameObject& o, std::string_view old_tag);
    // The objects of `tag` in creation order, destroyed ones until they are removed; null for
    // the default tag, which is not listed.
    const std::vector<GameObject*>* tagged(std::string_view tag) const;
    // Visits the list from its start, stopping before objects numbered `first_new` or later
    // (0: none are left out).
    template <typename Fn>
    void visit(ComponentList& list, ObjectId first_new, Fn&& fn);
    void wake(GameObject& o);
    void run_start(Component& c);
    void destroy_now(GameObject& o);

    World* world_;
    std::string name_;
    Services services_;  // before the objects: outlives every component of the scene
    Scheduler scheduler_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<ObjectId> ids_;  // objects_'s ids, side by side: a look-up by id reads only these
    std::vector<GameObject*> pending_destroy_;
    ComponentList updaters_, late_updaters_, gui_, cameras_, meshes_, canvases_;
    std::map<std::string, std::vector<GameObject*>, std::less<>> tagged_;  // all but the default
    ObjectId next_id_ = 1;
    std::uint64_t static_changes_ = 0;
    std::uint64_t removals_ = 0;
    bool live_ = false;  // begin() has run: new objects wake at once
    int suspend_ = 0;    // > 0 while a prefab is being built
};

template <typename Fn>
void Scene::visit(ComponentList& list, ObjectId first_new, Fn&& fn) {
    for (std::size_t i = 0; i < list.items.size();) {
        // The components and their objects lie apart in memory: ask for the next few early.
        if (i + 4 < list.items.size()) __builtin_prefetch(list.items[i + 4]);
        if (i + 2 < list.items.size()) __builtin_prefetch(list.items[i + 2]->object_);
        Component& c = *list.items[i];
        if (first_new != 0 && c.game_object().id() >= first_new) return;
        const std::uint64_t changes = list.changes;
        fn(c);
        if (list.changes == changes) {
            ++i;
            continue;
        }
        // Something was added: carry on after `c` wherever it is now.
        i = std::size_t(std::find(list.items.begin(), list.items.end(), &c) - list.items.begin()) +
            1;
    }
}

}  // namespace engine
