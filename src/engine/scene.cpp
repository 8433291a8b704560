/*
 * Owns the objects of a scene and moves them through awake, enable, start, updates and
 * destruction. Components are also filed into per-role lists and objects into per-tag lists, so a
 * frame or a look-up need not scan everything. These lists hold raw pointers into objects_ and
 * follow the same creation order, which rests on ids that only grow. Destruction has two stages:
 * destroy marks an object and its children, and remove_destroyed later runs the callbacks and
 * frees them. Look-ups skip marked objects in between.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/world.h"

namespace engine {

Scene::Scene(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Scene::~Scene() {
    // Waiting sequences and calls go first, while the objects they may refer to still exist.
    scheduler_.clear();
    objects_.clear();
}

GameObject& Scene::create(std::string name, GameObject* parent) {
    objects_.push_back(
        std::unique_ptr<GameObject>(new GameObject(*this, next_id_++, std::move(name))));
    GameObject& o = *objects_.back();
    ids_.push_back(o.id());
    if (parent) {
        o.transform.parent_ = parent;
        parent->transform.children_.push_back(&o);
        // A new object under an inactive parent starts inactive in the hierarchy, so the wake
        // passes skip it.
        o.active_in_hierarchy_ = parent->active_in_hierarchy_;
    }
    return o;
}

void Scene::ComponentList::insert(Component& c) {
    // Nearly always the newest object's: at the end.
    auto later = [](const Component* a, const Component* b) {
        const ObjectId ia = a->object_->id(), ib = b->object_->id();
        return ia < ib || (ia == ib && a->index_ < b->index_);
    };
    auto at = items.end();
    // Only a component that sorts before the current last one needs the binary search, for example
    // one added to object 3 when the list already ends with object 8.
    if (!items.empty() && later(&c, items.back()))
        at = std::upper_bound(items.begin(), items.end(), &c, later);
    items.insert(at, &c);
    ++changes;
}

// Reads the mark through each component's object, so it has to run before those objects are freed.
void Scene::ComponentList::drop_destroyed() {
    if (std::erase_if(items, [](const Component* c) { return c->object_->destroy_pending_; }))
        ++changes;
}

void Scene::keep_static(const Component& piece) {
    // The whole chain every time: a piece hung elsewhere has new objects above it.
    for (GameObject* o = piece.object_; o; o = o->transform.parent_)
        o->holds_static_ = true;
}

void Scene::listed(Component& c) {
    const std::uint8_t roles = c.roles_;
    if (roles & role_update) updaters_.insert(c);
    if (roles & role_late) late_updaters_.insert(c);
    if (roles & role_gui) gui_.insert(c);
    if (roles & role_camera) cameras_.insert(c);
    if (roles & role_mesh) meshes_.insert(c);
    if (roles & role_canvas) canvases_.insert(c);
}

GameObject& Scene::instantiate(const Prefab& prefab, glm::vec3 position, glm::quat rotation) {
    const std::size_t first = objects_.size();
    // A counter rather than a flag, because a prefab may instantiate others while it is built.
    // Inner calls then see lifecycle_live() false and wake nothing; the outermost call wakes
    // everything from `first` on, once the root has been placed, so awake sees the final position.
    ++suspend_;
    GameObject& root = prefab(*this);
    --suspend_;
    root.transform.set_position(position);
    root.transform.set_rotation(rotation);
    if (lifecycle_live()) {
        // The size is read again each round, so objects that an awake creates are reached too.
        // Waking one twice is harmless, as wake checks its flags.
        for (std::size_t i = first; i < objects_.size(); ++i) {
            GameObject& o = *objects_[i];
            if (o.active_in_hierarchy()) wake(o);
        }
    }
    return root;
}

void Scene::wake(GameObject& o) {
    // Index loop: a component's awake may add components to its own object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!c.awoken_) {
            // The flag is set before the call, so a nested wake of the same object cannot run
            // awake a second time.
            c.awoken_ = true;
            c.awake();
        }
        if (!o.active_in_hierarchy()) return;  // awake switched its object off
        if (c.enabled_ && !c.enable_called_) {
            c.enable_called_ = true;
            c.on_enable();
        }
    }
}

void Scene::begin() {
    // awake and on_enable of every object in creation order, then start of every component.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        if (o.active_in_hierarchy()) wake(o);
    }
    // Set between the two passes: an instantiate from an awake above leaves its objects to that
    // loop, while one from a start below wakes its own at once.
    live_ = true;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        for (std::size_t j = 0; j < o.components_.size(); ++j) {
            Component& c = *o.components_[j];
            if (c.awoken_ && c.is_active_and_enabled()) run_start(c);
        }
    }
}

void Scene::run_start(Component& c) {
    if (c.started_) return;
    c.started_ = true;
    c.start();
}

void Scene::update_frame() {
    // Objects made during this update get their first update next frame. Components without
    // start, update or late_update of their own are not visited: for them it changes nothing.
    const ObjectId first_new = next_id_;
    // Ids from first_new on belong to objects made during this pass, and the list is sorted by id,
    // so the visit can stop at the first of them. Liveness is checked again after start, which may
    // have disabled the component or destroyed its object.
    visit(updaters_, first_new, [this](Component& c) {
        if (!c.awoken_ || !live(c)) return;
        if (!c.started_) {
            run_start(c);
            if (!live(c)) return;
        }
        if (c.roles_ & role_own_update) c.update();
    });
    // Only those with a late_update of their own: started ones, as the pass above left them.
    visit(late_updaters_, first_new, [](Component& c) {
        if (c.started_ && live(c)) c.late_update();
    });
}

// Only marks and queues; the memory stays valid until remove_destroyed. The early return keeps an
// object from being queued twice when both it and its parent are destroyed.
void Scene::destroy(GameObject& object) {
    if (object.destroy_pending_) return;
    object.destroy_pending_ = true;
    pending_destroy_.push_back(&object);
    for (GameObject* child : object.transform.children_)
        destroy(*child);
}

void Scene::destroy_now(GameObject& o) {
    for (auto& c : o.components_) {
        // on_disable goes only to components whose on_enable ran, and on_destroy below only to
        // those that were awoken, so the callbacks stay paired.
        if (c->enable_called_) {
            c->enable_called_ = false;
            c->on_disable();
        }
    }
    for (auto& c : o.components_)
        if (c->awoken_) c->on_destroy();
    scheduler_.cancel_owner(o.id_);
    world_->object_removed(o);
}

// The order matters: callbacks run while the whole batch still exists, then the surviving parents,
// role lists and tag lists drop their pointers, and only then does objects_ free the memory.
void Scene::remove_destroyed() {
    while (!pending_destroy_.empty()) {
        ++removals_;
        std::vector<GameObject*> batch;
        batch.swap(pending_destroy_);
        for (GameObject* o : batch)
            destroy_now(*o);
        for (GameObject* o : batch) {
            // A parent that is itself marked is skipped, since its child list disappears with it.
            if (GameObject* p = o->transform.parent_; p && !p->destroy_pending_)
                std::erase(p->transform.children_, o);
        }
        for (ComponentList* list :
             {&updaters_, &late_updaters_, &gui_, &cameras_, &meshes_, &canvases_})
            list->drop_destroyed();
        for (GameObject* o : batch)
            if (!(o->tag == Tag::kDefault)) std::erase(tagged_.find(o->tag.str())->second, o);
        std::erase_if(objects_,
                      [](const std::unique_ptr<GameObject>& o) { return o->destroy_pending_; });
        // find_id uses a position in ids_ as an index into objects_, so both must match entry for
        // entry after a removal.
        ids_.resize(objects_.size());
        std::transform(objects_.begin(), objects_.end(), ids_.begin(),
                       [](const std::unique_ptr<GameObject>& o) { return o->id(); });
    }
}

void Scene::end() {
    live_ = false;
    scheduler_.clear();
    // Every on_disable runs before the first on_destroy, so a component being disabled can still
    // reach others that have not been torn down.
    for (auto& o : objects_) {
        for (auto& c : o->components_) {
            if (c->enable_called_) {
                c->enable_called_ = false;
                c->on_disable();
            }
        }
    }
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_) c->on_destroy();
    scheduler_.clear();  // on_destroy may not leave anything waiting
}

GameObject* Scene::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->destroy_pending_ && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::find_any(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name == name && !o->destroy_pending_) return o.get();
    return nullptr;
}

GameObject* Scene::find_id(ObjectId id) const {
    // Objects stay in creation order, and ids grow with it.
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id) return nullptr;
    GameObject* o = objects_[std::size_t(it - ids_.begin())].get();
    return o->destroy_pending_ ? nullptr : o;
}

// Expects o.tag to hold the new tag already; the old one comes in as an argument, to find the list
// to leave.
void Scene::retagged(GameObject& o, std::string_view old_tag) {
    if (old_tag != Tag::kDefault) {
        auto it = tagged_.find(old_tag);
        if (it != tagged_.end()) std::erase(it->second, &o);
    }
    if (o.tag == Tag::kDefault) return;
    auto it = tagged_.find(o.tag.str());
    if (it == tagged_.end()) it = tagged_.emplace(o.tag.str(), std::vector<GameObject*>{}).first;
    // Kept in creation order, as a scan of the objects finds them: ids grow with it.
    std::vector<GameObject*>& list = it->second;
    // Retagging an older object puts it in the middle: id 5 goes between 3 and 9.
    list.insert(std::upper_bound(list.begin(), list.end(), o.id(),
                                 [](ObjectId id, const GameObject* g) { return id < g->id(); }),
                &o);
}

// Null tells the caller to scan all objects; a tag nobody carries gives the shared empty list
// instead, which ends the search without a scan.
const std::vector<GameObject*>* Scene::tagged(std::string_view tag) const {
    if (tag == Tag::kDefault) return nullptr;
    static const std::vector<GameObject*> none;
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? &none : &it->second;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
    if (const auto* list = tagged(tag)) {
        for (GameObject* o : *list)
            if (!o->destroy_pending_ && o->active_in_hierarchy()) return o;
        return nullptr;
    }
    for (const auto& o : objects_)
        if (o->tag == tag && !o->destroy_pending_ && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    find_all_with_tag(tag, out);
    return out;
}

void Scene::find_all_with_tag(std::string_view tag, std::vector<GameObject*>& out) const {
    out.clear();
    if (const auto* list = tagged(tag)) {
        for (GameObject* o : *list)
            if (!o->destroy_pending_ && o->active_in_hierarchy()) out.push_back(o);
        return;
    }
    for (const auto& o : objects_)
        if (o->tag == tag && !o->destroy_pending_ && o->active_in_hierarchy())
            out.push_back(o.get());
}

}  // namespace engine
