// The base of every behaviour placed on a scene object, with the lifecycle every component can
// count on: awake and on_enable when the object first becomes active, start before its first
// update, on_disable / on_destroy on the way out. All hooks are empty by default.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/sequence.h"

namespace engine {

class GameObject;
class Scene;
class World;
class Gui;
class TriggerBody;
struct Transform;

// What a scene lists a component for, found from its class when it is added, so that a frame
// visits only the components with something to do and never asks a component for its type.
enum ComponentRole : std::uint8_t {
    role_update = 1,       // has its own start, update or late_update
    role_gui = 2,          // has its own on_gui
    role_camera = 4,       // a Camera
    role_mesh = 8,         // a MeshRenderer
    role_canvas = 16,      // a Canvas
    role_ui_element = 32,  // a UIElement
    role_own_update = 64,  // has its own update
    role_late = 128        // has its own late_update
};

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_gui(Gui&) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    // A trigger volume on this object saw `body` come in / go out (engine/triggers.h).
    virtual void on_trigger_enter(TriggerBody& /*body*/) {}
    virtual void on_trigger_exit(TriggerBody& /*body*/) {}

    GameObject& game_object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const;

    // Runs `s` now up to its first wait; it lives as long as this component's object.
    void start_sequence(Sequence s);
    void stop_all_sequences();  // also drops this object's delayed calls
    // Calls `fn` after `delay_seconds` of game time, unless the object or the scene ends first.
    void invoke(double delay_seconds, std::function<void()> fn);

    std::uint8_t roles() const { return roles_; }
    bool has_role(ComponentRole r) const { return (roles_ & r) != 0; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    std::uint32_t index_ = 0;  // place among its object's components
    std::uint8_t roles_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enable_called_ = false;  // on_enable ran and on_disable has not since
};

class Camera;
class MeshRenderer;
class Canvas;
class UIElement;

// The roles of components of class T. A hook T hides from us (private, overloaded) counts as its
// own: listing a component with nothing to do costs a call, missing one would lose its hook.
template <typename T>
constexpr std::uint8_t component_roles() {
    std::uint8_t r = 0;
    auto own = [](auto hook, auto base) { return !std::is_same_v<decltype(hook), decltype(base)>; };
    if constexpr (requires {
                      &T::start;
                      &T::update;
                      &T::late_update;
                  }) {
        if (own(&T::start, &Component::start) || own(&T::update, &Component::update) ||
            own(&T::late_update, &Component::late_update))
            r |= role_update;
        if (own(&T::update, &Component::update)) r |= role_own_update;
        if (own(&T::late_update, &Component::late_update)) r |= role_late;
    } else {
        r |= role_update | role_own_update | role_late;
    }
    if constexpr (requires { &T::on_gui; }) {
        if (own(&T::on_gui, &Component::on_gui)) r |= role_gui;
    } else {
        r |= role_gui;
    }
    if constexpr (std::is_base_of_v<Camera, T>) r |= role_camera;
    if constexpr (std::is_base_of_v<MeshRenderer, T>) r |= role_mesh;
    if constexpr (std::is_base_of_v<Canvas, T>) r |= role_canvas;
    if constexpr (std::is_base_of_v<UIElement, T>) r |= role_ui_element;
    return r;
}

}  // namespace engine
