#include "engine/game_object.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/geometry.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace engine {

// --- Transform

namespace {
std::atomic<std::uint64_t> g_transform_versions{0};

std::uint64_t next_version() {
    return g_transform_versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

namespace {

// Four floats in one register. Lane by lane these are the very products and sums glm's column
// arithmetic makes, in its order, so the matrices keep their bits at a third of the instructions.
using Lanes = float __attribute__((vector_size(16)));

Lanes lanes(const glm::vec4& v) {
    Lanes l;
    std::memcpy(&l, &v, sizeof l);
    return l;
}

glm::vec4 vec(Lanes l) {
    glm::vec4 v;
    std::memcpy(&v, &l, sizeof v);
    return v;
}

// glm's a * b: each column of the product is a's columns weighted by that column of b.
glm::mat4 multiply(const glm::mat4& a, const glm::mat4& b) {
    const Lanes a0 = lanes(a[0]), a1 = lanes(a[1]), a2 = lanes(a[2]), a3 = lanes(a[3]);
    glm::mat4 m;
    for (int i = 0; i < 4; ++i)
        m[i] = vec(a0 * b[i][0] + a1 * b[i][1] + a2 * b[i][2] + a3 * b[i][3]);
    return m;
}

}  // namespace

void Transform::rebuild_local() const {
    changed_ = false;
    // translate(identity, position) * mat4_cast(rotation), then scaled: the identity's zeros
    // are multiplied as glm multiplies them, for their signs and for non-finite fields.
    const Lanes e0{1.0f, 0.0f, 0.0f, 0.0f}, e1{0.0f, 1.0f, 0.0f, 0.0f}, e2{0.0f, 0.0f, 1.0f, 0.0f},
        e3{0.0f, 0.0f, 0.0f, 1.0f};
    const Lanes place =
        e0 * local_position_.x + e1 * local_position_.y + e2 * local_position_.z + e3;
    const glm::mat4 turn = glm::mat4_cast(local_rotation_);
    for (int i = 0; i < 3; ++i)
        local_[i] = vec((e0 * turn[i][0] + e1 * turn[i][1] + e2 * turn[i][2] + place * turn[i][3]) *
                        local_scale_[i]);
    local_[3] = vec(e0 * turn[3][0] + e1 * turn[3][1] + e2 * turn[3][2] + place * turn[3][3]);
    version_ = next_version();
}

void Transform::moved() const {
    refresh_local();
    version_ = next_version();
}

void Transform::refresh_world() const {
    // A change anywhere up the chain (fields or a new parent) carries a version newer than any
    // this object has built from.
    std::uint64_t newest = refresh_local();
    for (const GameObject* p = parent_; p; p = p->transform.parent_)
        newest = std::max(newest, p->transform.refresh_local());
    if (newest == world_version_) return;
    world_version_ = newest;
    // Composed child-first, as it always was, so positions come out to the same bits.
    glm::mat4 m = local_;
    for (const GameObject* p = parent_; p; p = p->transform.parent_)
        m = multiply(p->transform.local_, m);
    world_ = m;
}

namespace {

// parent * local where the local matrix's last row is (0, 0, 0, 1), as every transform's is: the
// terms that row adds are zeros, and the parent's own place once. The same to the bit but the
// sign of a zero, which no picture shows.
glm::mat4 compose_draw(const glm::mat4& parent, const glm::mat4& local) {
    const Lanes p0 = lanes(parent[0]), p1 = lanes(parent[1]), p2 = lanes(parent[2]);
    glm::mat4 m;
    for (int i = 0; i < 3; ++i)
        m[i] = vec(p0 * local[i][0] + p1 * local[i][1] + p2 * local[i][2]);
    m[3] = vec(p0 * local[3][0] + p1 * local[3][1] + p2 * local[3][2] + lanes(parent[3]));
    return m;
}

}  // namespace

const glm::mat4& Transform::draw_matrix(std::uint64_t pass) const {
    if (draw_pass_ == pass) return draw_;
    draw_pass_ = pass;
    std::uint64_t newest = refresh_local();
    if (!parent_) {
        if (newest != draw_version_) {
            draw_version_ = newest;
            draw_ = local_;
        }
        return draw_;
    }
    // The siblings of a figure share their parent: checked once a pass, not once a child.
    const Transform& parent = parent_->transform;
    if (parent.draw_pass_ != pass) parent.draw_matrix(pass);
    newest = std::max(newest, parent.draw_version_);
    if (newest != draw_version_) {
        draw_version_ = newest;
        draw_ = compose_draw(parent.draw_, local_);
    }
    return draw_;
}

glm::mat4 Transform::local_matrix() const {
    refresh_local();
    return local_;
}

glm::mat4 Transform::world_matrix() const {
    if (!parent_) return local_matrix();  // a top object's world is its local matrix
    refresh_world();
    return world_;
}

glm::vec3 Transform::position() const {
    // A top object's place as its matrix holds it: the translation adds +0 to each coordinate
    // (a -0 comes out +0). With a coordinate not finite, the matrix's own arithmetic decides.
    if (!parent_ && all_finite(local_position_)) return local_position_ + glm::vec3(0.0f);
    std::uint64_t newest = refresh_local();
    for (const GameObject* p = parent_; p; p = p->transform.parent_)
        newest = std::max(newest, p->transform.refresh_local());
    if (newest == world_version_) return glm::vec3(world_[3]);
    // Only the place column of the chain's product, summed in the order the whole matrix is
    // (a parent's columns times the child's place): the same bits as the world matrix. A NaN's
    // bits hang on the order a compiler put the operands in: then the whole matrix answers.
    if (newest == position_version_) return position_;
    Lanes v = lanes(local_[3]);
    for (const GameObject* p = parent_; p; p = p->transform.parent_) {
        const glm::mat4& a = p->transform.local_;
        v = lanes(a[0]) * v[0] + lanes(a[1]) * v[1] + lanes(a[2]) * v[2] + lanes(a[3]) * v[3];
    }
    if (!std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2])) {
        // Kept: an enemy's parts are asked their place many times a frame while nothing moves.
        position_ = glm::vec3(vec(v));
        position_version_ = newest;
        return position_;
    }
    refresh_world();
    return glm::vec3(world_[3]);
}

glm::quat Transform::rotation() const {
    if (!parent_) return local_rotation_;
    refresh_world();
    if (rotation_version_ != world_version_) {
        // The fields the world matrix was just checked against.
        glm::quat q = local_rotation_;
        for (const GameObject* p = parent_; p; p = p->transform.parent_)
            q = p->transform.local_rotation_ * q;
        world_rotation_ = q;
        rotation_version_ = world_version_;
    }
    return world_rotation_;
}

void Transform::set_position(glm::vec3 world_position) {
    if (!parent_) {
        set_local_position(world_position);
        return;
    }
    set_local_position(glm::vec3(glm::inverse(parent_->transform.world_matrix()) *
                                 glm::vec4(world_position, 1.0f)));
}

void Transform::set_rotation(glm::quat world_rotation) {
    set_local_rotation(parent_ ? glm::inverse(parent_->transform.rotation()) * world_rotation
                               : world_rotation);
}

std::optional<glm::quat> look_rotation(glm::vec3 from, glm::vec3 target) {
    const glm::vec3 to = target - from;
    const float length = glm::length(to);
    if (!(length > 1e-6f)) return std::nullopt;  // on the point itself: no direction to turn to
    const glm::vec3 dir = to / length;
    // Straight up or down, the world's up gives no roll: take the world's forward instead.
    const glm::vec3 up = std::abs(dir.y) > 0.9999f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    return glm::quatLookAt(dir, up);
}

void Transform::look_at(glm::vec3 world_target) {
    if (const auto turn = look_rotation(position(), world_target)) set_rotation(*turn);
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, -1);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

void Transform::set_local_euler(glm::vec3 degrees) {
    glm::quat yaw = glm::angleAxis(glm::radians(degrees.y), glm::vec3(0, 1, 0));
    glm::quat pitch = glm::angleAxis(glm::radians(degrees.x), glm::vec3(1, 0, 0));
    glm::quat roll = glm::angleAxis(glm::radians(degrees.z), glm::vec3(0, 0, 1));
    set_local_rotation(yaw * pitch * roll);
}

// --- Component

Transform& Component::transform() const {
    return object_->transform;
}
Scene& Component::scene() const {
    return object_->scene();
}
World& Component::world() const {
    return object_->world();
}

bool Component::is_active_and_enabled() const {
    return enabled_ && object_->active_in_hierarchy() && !object_->destroyed();
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (has_role(role_mesh) && object_->holds_static_) object_->scene().static_changed();
    if (!object_->active_in_hierarchy() || !object_->scene().lifecycle_live()) return;
    if (enabled && awoken_ && !enable_called_) {
        enable_called_ = true;
        on_enable();
    } else if (!enabled && enable_called_) {
        enable_called_ = false;
        on_disable();
    }
}

void Component::start_sequence(Sequence s) {
    scene().scheduler().start(std::move(s), object_->id());
}
void Component::stop_all_sequences() {
    scene().scheduler().cancel_owner(object_->id());
}
void Component::invoke(double delay_seconds, std::function<void()> fn) {
    scene().scheduler().invoke(delay_seconds, std::move(fn), object_->id());
}

// --- GameObject

Tag& Tag::operator=(std::string_view value) {
    if (value_ == value) return *this;
    std::string old = std::exchange(value_, std::string(value));
    owner_->scene().retagged(*owner_, old);
    return *this;
}

GameObject::GameObject(Scene& scene, ObjectId id, std::string name)
    : id_(id), name(std::move(name)), scene_(&scene) {}

GameObject::~GameObject() = default;

World& GameObject::world() const {
    return scene_->world();
}

void GameObject::set_layer(std::string_view layer_name) {
    layer = world().layers().layer(layer_name);
}

void GameObject::refresh_active_in_hierarchy() {
    const bool now = active_ && (!transform.parent_ || transform.parent_->active_in_hierarchy_);
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    if (holds_static_) scene_->static_changed();
    for (GameObject* child : transform.children_)
        child->refresh_active_in_hierarchy();
}

void GameObject::set_active(bool active) {
    if (active_ == active) return;
    const bool parent_active = !transform.parent_ || transform.parent_->active_in_hierarchy();
    active_ = active;
    refresh_active_in_hierarchy();
    if (!parent_active || !scene_->lifecycle_live()) return;
    if (active)
        hierarchy_activated();
    else
        hierarchy_deactivated();
}

void GameObject::hierarchy_activated() {
    scene_->wake(*this);
    for (GameObject* child : transform.children_)
        if (child->active_) child->hierarchy_activated();
}

void GameObject::hierarchy_deactivated() {
    for (auto& c : components_) {
        if (c->enable_called_) {
            c->enable_called_ = false;
            c->on_disable();
        }
    }
    for (GameObject* child : transform.children_)
        if (child->active_) child->hierarchy_deactivated();
}

void GameObject::set_parent(GameObject* parent) {
    assert(parent != this);
    if (transform.parent_ == parent) return;
    if (holds_static_) scene_->static_changed();
    const bool was_active = active_in_hierarchy();
    if (transform.parent_) std::erase(transform.parent_->transform.children_, this);
    transform.parent_ = parent;
    if (parent) parent->transform.children_.push_back(this);
    transform.moved();
    refresh_active_in_hierarchy();
    const bool now_active = active_in_hierarchy();
    if (!scene_->lifecycle_live() || was_active == now_active) return;
    if (now_active)
        hierarchy_activated();
    else
        hierarchy_deactivated();
}

GameObject* GameObject::find_child(std::string_view child_name) const {
    for (GameObject* child : transform.children_) {
        if (child->name == child_name) return child;
        if (GameObject* g = child->find_child(child_name)) return g;
    }
    return nullptr;
}

void GameObject::attach(std::unique_ptr<Component> c, std::uint8_t roles) {
    c->object_ = this;
    c->index_ = std::uint32_t(components_.size());
    c->roles_ = roles;
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_->listed(ref);
    // Added during play to an active object: it wakes at once, and starts before its first update.
    if (scene_->lifecycle_live() && active_in_hierarchy()) {
        ref.awoken_ = true;
        ref.awake();
        if (ref.enabled_ && !ref.enable_called_ && active_in_hierarchy()) {
            ref.enable_called_ = true;
            ref.on_enable();
        }
    }
}

}  // namespace engine
