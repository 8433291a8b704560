// A character's animation state: named int, bool and float parameters that the AI sets
// ("AnimState", "Attack") and a simple body animation that follows them: arms and legs that
// swing while walking or running and arms raised to aim while shooting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace kit {

// Values of "AnimState".
enum AnimState : int { kAnimStand = 0, kAnimWalk = 1, kAnimRun = 2, kAnimShoot = 3 };

class Animator : public engine::Component {
public:
    // Parameters: a name never set reads 0 / false. Setting one the first time adds it.
    void set_int(std::string_view name, int value);
    void set_bool(std::string_view name, bool value);
    void set_float(std::string_view name, float value);
    int get_int(std::string_view name) const;
    bool get_bool(std::string_view name) const;
    float get_float(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    // A parameter by a number that stays its own for the animator's life (added if new, reading
    // 0 / false): a character that sets it every frame looks its name up once.
    int id(std::string_view name);
    void set_int(int id, int value);
    void set_bool(int id, bool value);

    // A limb turns about its own X axis at its object's origin (a shoulder, a hip); `phase` 0 or
    // 1 puts left and right out of step.
    void add_limb(engine::GameObject& pivot, bool arm, int phase);
    std::string state_parameter = "AnimState";  // drives the limbs
    float walk_swing_degrees = 28.0f;
    float run_swing_degrees = 50.0f;
    float aim_degrees = 80.0f;  // arms raised forward while shooting
    // A hop of the whole figure each time this bool parameter turns true (a boss landing).
    std::string jump_parameter = "jump";
    float hop_height = 0.8f;                   // metres at the top of the hop
    float hop_seconds = 0.45f;                 // from take-off to landing
    float hop_offset() const { return hop_; }  // metres the figure is lifted now

    void late_update() override;
    float swing_phase() const { return phase_; }

private:
    struct Param {
        std::string name;
        int i = 0;
        bool b = false;
        float f = 0.0f;
    };
    struct Limb {
        engine::GameObject* pivot;
        bool arm;
        int phase;
        float angle = 0.0f;  // degrees, smoothed
        // The angle last put on the pivot and the turn it made: a limb at rest is not turned
        // again while nothing else has turned it.
        float shown_angle = 0.0f;
        glm::quat shown{1.0f, 0.0f, 0.0f, 0.0f};
        bool shown_once = false;
    };
    const Param* find(std::string_view name) const;
    Param& slot(std::string_view name);
    // A parameter read by name every frame, found again only when its name no longer matches
    // the one last found under that number.
    const Param* find_kept(int& kept, const std::string& name) const;

    std::vector<Param> params_;
    std::vector<Limb> limbs_;
    int state_kept_ = -1, jump_kept_ = -1;  // where state_parameter, jump_parameter sit
    float phase_ = 0.0f;                    // radians of the walk cycle
    // The hop rides on whatever else places the figure: what it added last frame comes off
    // first, unless something has put the object somewhere else since.
    float hop_ = 0.0f;
    float hop_age_ = -1.0f;  // seconds into the hop; < 0: none
    float written_y_ = 0.0f;
    bool was_jump_ = false;
};

}  // namespace kit
