// The base of every behaviour placed on a scene object, with the lifecycle every component can
// count on: awake and on_enable when the object first becomes active, start before its first
// update, on_disable / on_destroy on the way out. All hooks are empty by default.
#pragma once

#include <functional>

#include "engine/sequence.h"

namespace engine {

class GameObject;
class Scene;
class World;
class Gui;
struct Transform;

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

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enable_called_ = false;  // on_enable ran and on_disable has not since
};

}  // namespace engine
