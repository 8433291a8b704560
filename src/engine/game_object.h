// A scene object: name, tag, layer, active flag, transform and components. Objects live in their
// scene and are destroyed through it (at the end of the frame), never deleted directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/scheduler.h"

namespace engine {

// The world rotation that faces `target` from `from`, the world's up kept upright; none when the
// two points are one. What `Transform::look_at` turns to.
std::optional<glm::quat> look_rotation(glm::vec3 from, glm::vec3 target);

// Position, rotation and scale in the parent's space. The fields are written through their
// setters, which note a change to the bit; the matrices built from them are kept until a field
// of this object or of a parent changes, so an unchanged transform costs one test a frame.
struct Transform {
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    const glm::vec3& local_position() const { return local_position_; }
    const glm::quat& local_rotation() const { return local_rotation_; }
    const glm::vec3& local_scale() const { return local_scale_; }
    void set_local_position(glm::vec3 p) { write(local_position_, p); }
    void set_local_rotation(glm::quat q) { write(local_rotation_, q); }
    void set_local_scale(glm::vec3 s) { write(local_scale_, s); }

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }

    glm::mat4 local_matrix() const;
    glm::mat4 world_matrix() const;
    glm::vec3 position() const;  // world
    glm::quat rotation() const;  // world
    void set_position(glm::vec3 world_position);
    void set_rotation(glm::quat world_rotation);
    // Turns the object so that its forward points at `world_target` (the world's up kept up).
    void look_at(glm::vec3 world_target);
    glm::vec3 forward() const;  // -Z of the object, in the world
    glm::vec3 right() const;
    glm::vec3 up() const;
    // Euler angles in degrees (pitch about X, yaw about Y, roll about Z), applied yaw, pitch, roll.
    void set_local_euler(glm::vec3 degrees);

private:
    friend class GameObject;
    friend class Scene;
    friend class World;
    // The matrix a draw list uses: composed parent-first, so the parts of a moving figure reuse
    // their parent's instead of each walking the chain (the same place to the last bit or so).
    // Within one `pass` nothing moves: each transform is checked once.
    const glm::mat4& draw_matrix(std::uint64_t pass) const;
    // The version of the local matrix; rebuilt only after a field came to differ, bit for bit.
    std::uint64_t refresh_local() const {
        if (changed_) rebuild_local();
        return version_;
    }
    template <typename T>
    void write(T& field, const T& value) {
        if (same_bits(field, value)) return;  // the same place again keeps every kept matrix
        field = value;
        changed_ = true;
    }
    void rebuild_local() const;
    void moved() const;  // its parent changed: a new version
    void refresh_world() const;
    template <typename T>
    static bool same_bits(const T& a, const T& b) {
        // Bits on purpose: a -0 is not a +0 (the matrix differs in its sign), and vectors and
        // quaternions of floats have no padding.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }

    // In the order a draw pass reads them, the object starting on a cache line: the first line
    // (with the object's id, flags and layer) holds the parent, the change mark and the versions
    // (one counter shared by all transforms, renewed whenever fields change; the draw, world and
    // rotation matrices remember the newest along their parent chain), the second the draw
    // matrix, the third the local matrix. An unchanged part's visit reads two lines.
    GameObject* parent_ = nullptr;
    mutable bool changed_ = true;  // the local matrix is not built from the fields as they are
    mutable std::uint64_t version_ = 0;
    mutable std::uint64_t draw_version_ = 0;
    mutable std::uint64_t draw_pass_ = 0;
    mutable std::uint64_t world_version_ = 0;
    mutable glm::mat4 draw_{1.0f};
    mutable glm::mat4 local_{1.0f};
    glm::vec3 local_position_{0.0f};
    glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 local_scale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable glm::quat world_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable std::uint64_t rotation_version_ = 0;
    mutable glm::vec3 position_{0.0f};  // a child's place worked out without its world matrix
    mutable std::uint64_t position_version_ = 0;
    std::vector<GameObject*> children_;
};

// An object's tag. Its scene lists its objects by tag, so a look-up of every "Enemy" reads the
// few so tagged rather than every object; a new tag reaches that list as it is set.
class Tag {
public:
    static constexpr std::string_view kDefault = "Untagged";

    Tag(const Tag&) = delete;
    Tag& operator=(const Tag& other) {
        if (this != &other) *this = std::string_view(other.value_);
        return *this;
    }
    Tag& operator=(std::string_view value);

    const std::string& str() const { return value_; }
    operator const std::string&() const { return value_; }  // NOLINT(google-explicit-constructor)
    friend bool operator==(const Tag& a, std::string_view b) { return a.value_ == b; }
    friend std::ostream& operator<<(std::ostream& os, const Tag& t) { return os << t.value_; }

private:
    friend class GameObject;
    explicit Tag(GameObject& owner) : owner_(&owner) {}
    GameObject* owner_;
    std::string value_{kDefault};
};

// Aligned to a cache line: what a frame's draw visit reads of an object (its id, flags and layer,
// then its transform's versions and draw matrix) fills its first two lines.
class alignas(64) GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

private:
    ObjectId id_;
    bool active_ = true;
    bool active_in_hierarchy_ = true;  // active, and so is every parent
    bool destroy_pending_ = false;
    // It or an object under it has a static level piece: switching it on or off, or hanging it
    // elsewhere, changes what the kept static draws show.
    bool holds_static_ = false;

public:
    int layer = 0;                                // 0..31; cameras cull by layer
    void set_layer(std::string_view layer_name);  // by the world's name of it
    Transform transform;
    std::string name;
    Tag tag{*this};

    ObjectId id() const { return id_; }
    Scene& scene() const { return *scene_; }
    World& world() const;

    bool active_self() const { return active_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool destroyed() const { return destroy_pending_; }

    // Keeps the local transform (as a child placed in its parent's space).
    void set_parent(GameObject* parent);
    GameObject* find_child(std::string_view child_name) const;  // any depth, active or not

    template <typename T, typename... Args>
    T& add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), component_roles<T>());
        return ref;
    }
    template <typename T>
    T* get() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    T* get_in_children() const {  // this object first, then its children depth-first
        if (T* t = get<T>()) return t;
        for (GameObject* child : transform.children_)
            if (T* t = child->get_in_children<T>()) return t;
        return nullptr;
    }
    template <typename T>
    T* get_in_parent() const {
        for (const GameObject* o = this; o; o = o->transform.parent_)
            if (T* t = o->get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Component;
    GameObject(Scene& scene, ObjectId id, std::string name);
    void attach(std::unique_ptr<Component> c, std::uint8_t roles);
    void refresh_active_in_hierarchy();
    void hierarchy_activated();
    void hierarchy_deactivated();

    Scene* scene_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
