// The enemy radar: two markers hung under every enemy, switched between render layers each frame
// so that the radar's camera (which shows only the "Radar" layer) sees near enemies where they
// stand and far ones on the rim of its range. Changes no game state.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/scene.h"

namespace game {

class Game_Controller;

class Radar : public engine::Component {
public:
    static constexpr const char* kRadarLayer = "Radar";
    static constexpr const char* kInvisibleLayer = "Invisible";
    static constexpr const char* kDeadLayer = "Dead";

    engine::Prefab marker;                        // the marker template
    float switchDistance = 30.0f;                 // radius of the radar range, world units
    engine::GameObject* helptransform = nullptr;  // turned to aim at far enemies
    // Objects by id, so an enemy or marker gone from the scene is seen as gone.
    std::vector<engine::ObjectId> trackedobjects;  // tagged "Enemy" at the last rebuild
    std::vector<engine::ObjectId> radarobjects;    // near markers, one per tracked object
    std::vector<engine::ObjectId> borderobjects;   // rim markers, one per tracked object
    bool startradar = false;                       // the markers are switched while true

    void awake() override;  // takes the controller's boss-call rebuild
    void start() override;
    void on_destroy() override;
    void late_update() override;  // after everything has moved: the rim markers sit exact

    // Marks the enemies of the scene anew: at start-up and when the boss is called.
    void callFunction();
    void createRadarObjects();

private:
    engine::Sequence start_after_wait();
    void put_on(engine::ObjectId marker_id, int layer) const;
    // The markers of the lists, looked up again only when the lists or the scene's objects
    // change; a null pair is skipped.
    struct Pair {
        engine::GameObject* near_marker = nullptr;
        engine::GameObject* rim_marker = nullptr;
    };
    void refresh_pairs();
    // A rim marker's place in its enemy's space: undone from the fields of an enemy at the top
    // of the scene, else through the enemy's inverse matrix, kept while the enemy stays where
    // it is.
    struct Placing {
        const engine::GameObject* enemy = nullptr;
        glm::mat4 world{0.0f}, inverse{0.0f};
    };
    glm::vec3 local_of(Placing& placing, const engine::GameObject& enemy, glm::vec3 at) const;

    std::vector<Pair> pairs_;
    std::vector<Placing> placings_;                           // one per pair
    std::vector<engine::ObjectId> paired_near_, paired_rim_;  // the lists pairs_ was made from
    std::uint64_t paired_removals_ = 0;
    int radar_ = 0, invisible_ = 0, dead_ = 0;  // the layers' numbers
    Game_Controller* controller_ = nullptr;
};

}  // namespace game
