// Trigger volumes: one report an entry, for boxes and capsules, turned volumes, switching off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene.h"
#include "engine/triggers.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Writes down what its object's volume reports.
class Log : public Component {
public:
    std::vector<std::string> seen;
    void on_trigger_enter(TriggerBody& b) override { seen.push_back("in " + b.game_object().name); }
    void on_trigger_exit(TriggerBody& b) override { seen.push_back("out " + b.game_object().name); }
};

struct Fixture {
    TestWorld t;
    GameObject* zone = nullptr;
    TriggerVolume* volume = nullptr;
    Log* log = nullptr;
    GameObject* crate = nullptr;
    GameObject* walker = nullptr;

    Fixture() {
        t.load("S", [this](Scene& s) {
            zone = &s.create("Zone");
            zone->transform.set_local_position({0, 1, 0});
            volume = &zone->add<TriggerVolume>();
            volume->size = {2, 2, 2};
            log = &zone->add<Log>();
            crate = &s.create("Crate");
            crate->transform.set_local_position({10, 1, 0});
            crate->add<TriggerBody>().size = {0.5f, 0.5f, 0.5f};
            walker = &s.create("Walker");
            walker->transform.set_local_position({-10, 0, 0});
            auto& capsule = walker->add<TriggerBody>();
            capsule.shape = TriggerBody::Shape::capsule;
            capsule.radius = 0.35f;
            capsule.height = 1.8f;
        });
    }
};

TEST(TriggerVolume, ReportsEachEntryOnceAndEachLeaving) {
    Fixture f;
    int callbacks = 0;
    f.volume->on_enter = [&](TriggerBody&) { ++callbacks; };
    f.t.step();
    EXPECT_TRUE(f.log->seen.empty());

    f.crate->transform.set_local_position({0.5f, 1, 0});
    f.t.step(3);  // staying inside is no new entry
    f.crate->transform.set_local_position({10, 1, 0});
    f.t.step();
    f.crate->transform.set_local_position({-0.5f, 1.5f, 0});
    f.t.step();
    EXPECT_EQ(f.log->seen, (std::vector<std::string>{"in Crate", "out Crate", "in Crate"}));
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(f.volume->inside().size(), 1u);
}

TEST(TriggerVolume, MeetsShapesAtTheirEdges) {
    // The capsule stands on its object's position; the volume spans y 0..2, x and z -1..1.
    struct Case {
        const char* name;
        glm::vec3 at;
        bool capsule;
        bool inside;
    };
    const Case cases[] = {
        {"capsule's side just touching", {1.34f, 0, 0}, true, true},
        {"capsule's side just clear", {1.36f, 0, 0}, true, false},
        {"capsule standing on the roof", {0, 2.01f, 0}, true, false},
        {"capsule's head under the floor", {0, -1.79f, 0}, true, true},
        {"crate's corner in", {1.2f, 2.2f, 1.2f}, false, true},
        {"crate beyond the corner", {1.3f, 2.3f, 1.3f}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        GameObject* o = c.capsule ? f.walker : f.crate;
        o->transform.set_local_position(c.at);
        f.t.step();
        EXPECT_EQ(f.log->seen.size(), c.inside ? 1u : 0u);
    }
}

TEST(TriggerVolume, ATurnedVolumeIsNotItsBoundingBox) {
    Fixture f;
    // Turned 45 degrees about Y, the volume's corner reaches x = 1.41 on the axis, but a point
    // off the axis at (0.95, 0.95) lies in its bounding box and outside the volume.
    f.zone->transform.set_local_rotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    f.crate->get<TriggerBody>()->size = {0.05f, 0.05f, 0.05f};
    f.crate->transform.set_local_position({0.95f, 1, 0.95f});
    f.t.step();
    EXPECT_TRUE(f.log->seen.empty());
    f.crate->transform.set_local_position({1.35f, 1, 0});
    f.t.step();
    EXPECT_EQ(f.log->seen, (std::vector<std::string>{"in Crate"}));
}

TEST(TriggerVolume, SwitchedOnAroundABodyReportsItAnew) {
    Fixture f;
    f.walker->transform.set_local_position({0, 0, 0});
    f.t.step();
    f.volume->set_enabled(false);
    f.t.step(2);
    f.volume->set_enabled(true);
    f.t.step();
    EXPECT_EQ(f.log->seen, (std::vector<std::string>{"in Walker", "in Walker"}));

    // A body switched off or destroyed inside is gone from the volume without a report.
    f.walker->set_active(false);
    f.t.step();
    EXPECT_TRUE(f.volume->inside().empty());
    f.crate->transform.set_local_position({0, 1, 0});
    f.t.step();
    f.t.scene().destroy(*f.crate);
    f.t.step();
    EXPECT_TRUE(f.volume->inside().empty());
    EXPECT_EQ(f.log->seen.size(), 3u);
}

}  // namespace
