// Scene load order, objects made during play, deferred destroy and lookups by name and tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Checks the order in which a scene calls component hooks, by having each hook append a tagged
// string to one shared list and comparing that list with the exact sequence expected. A test
// builds its scene in the callback given to load, then steps frames or switches objects on and off
// and compares. Clearing the list between stages drops the entries already judged. Because whole
// vectors are compared, an extra, missing or reordered hook call fails the test. Name and tag
// lookups are checked on the scene directly.
std::vector<std::string> g_calls;  // every hook of every Recorder, in order

class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    void awake() override { g_calls.push_back(tag_ + ".awake"); }
    void on_enable() override { g_calls.push_back(tag_ + ".enable"); }
    void start() override { g_calls.push_back(tag_ + ".start"); }
    void update() override {
        g_calls.push_back(tag_ + ".update");
        // Runs after the update entry is logged, so whatever the callback triggers appears later
        // in the list. The check matters because calling an empty std::function throws.
        if (on_update) on_update();
    }
    void on_disable() override { g_calls.push_back(tag_ + ".disable"); }
    void on_destroy() override { g_calls.push_back(tag_ + ".destroy"); }
    // Set by a test once the component is added; left empty, update only logs. The lambdas stored
    // here hold references to the component itself, so they rely on it keeping its address while
    // it lives.
    std::function<void()> on_update;

private:
    std::string tag_;
};

class LifecycleTest : public ::testing::Test {
protected:
    // The list is global and outlives each fixture object, so entries of an earlier test would
    // otherwise lead the first comparison here.
    void SetUp() override { g_calls.clear(); }
    TestWorld t;
};

TEST_F(LifecycleTest, LoadWakesEveryObjectInCreationOrderThenStartsAllBeforeFirstFrame) {
    t.load("S", [](Scene& s) {
        s.create("A").add<Recorder>("A");
        GameObject& b = s.create("B");
        b.add<Recorder>("B1");
        b.add<Recorder>("B2");
        s.create("Off").add<Recorder>("Off");
        // Switched off while the scene is still being built, so Off must log nothing during load.
        s.find_any("Off")->set_active(false);
    });
    // Awake and enable come in pairs per component, in the order added; start follows as a second
    // pass. A start hook can therefore count on the other active objects having woken.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"A.awake", "A.enable", "B1.awake", "B1.enable", "B2.awake",
                                        "B2.enable", "A.start", "B1.start", "B2.start"}));
    g_calls.clear();
    t.step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.update", "B1.update", "B2.update"}));

    // An inactive object wakes when first switched on, and starts before its first update.
    g_calls.clear();
    t.scene().find_any("Off")->set_active(true);
    t.step();
    // Off wakes ahead of the frame's updates, but its start is held until its own turn in the
    // update order, after B2.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Off.awake", "Off.enable", "A.update", "B1.update",
                                                 "B2.update", "Off.start", "Off.update"}));
}

TEST_F(LifecycleTest, ObjectMadeDuringPlayWakesAtOnceAndStartsBeforeItsFirstUpdate) {
    t.load("S", [](Scene& s) {
        auto& spawner = s.create("Spawner").add<Recorder>("Spawner");
        spawner.on_update = [&spawner] {
            // The callback runs every frame, so without this check the second step would make
            // another New and add its wake entries to the list.
            if (spawner.scene().find("New")) return;
            spawner.scene().create("New").add<Recorder>("New");
            g_calls.push_back("made");
        };
    });
    g_calls.clear();
    t.step();
    // New wakes inside the add call: its two entries land before "made", which is logged right
    // afterwards. It gets neither start nor update in the frame that created it.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"Spawner.update", "New.awake", "New.enable", "made"}));
    g_calls.clear();
    t.step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Spawner.update", "New.start", "New.update"}));
}

TEST_F(LifecycleTest, PrefabWakesOnlyOnceItIsWholeAndStandsWhereItWasPlaced) {
    t.load("S", [](Scene&) {});
    // The prefab logs between adding Root's component and creating Gun. If components woke as they
    // were added, as they do for an object created during play, Root.awake would come before
    // "built root".
    Prefab enemy = [](Scene& s) -> GameObject& {
        GameObject& root = s.create("Enemy");
        root.add<Recorder>("Root");
        g_calls.push_back("built root");
        s.create("Gun", &root).add<Recorder>("Gun");
        return root;
    };
    g_calls.clear();
    GameObject& e = t.scene().instantiate(enemy, {3, 0, -2});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"built root", "Root.awake", "Root.enable",
                                                 "Gun.awake", "Gun.enable"}));
    EXPECT_EQ(e.transform.position(), glm::vec3(3, 0, -2));
    // Gun was given no place of its own, so it must stand where the root does. This shows that the
    // placement reaches the children.
    EXPECT_EQ(e.find_child("Gun")->transform.position(), glm::vec3(3, 0, -2));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameWithChildren) {
    t.load("S", [](Scene& s) {
        GameObject& parent = s.create("Parent");
        parent.add<Recorder>("P");
        s.create("Child", &parent).add<Recorder>("C");
        auto& killer = s.create("Killer").add<Recorder>("K");
        killer.on_update = [&killer] {
            if (GameObject* p = killer.scene().find("Parent")) {
                killer.scene().destroy(*p);
                // p can still be read here because destroy only marks the object; removal waits
                // until the frame ends.
                g_calls.push_back(p->destroyed() ? "marked" : "not marked");
            }
        };
    });
    g_calls.clear();
    t.step();
    // Parent still updated this frame (it comes first); then both go at the end of the frame.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"P.update", "C.update", "K.update", "marked", "P.disable",
                                        "P.destroy", "C.disable", "C.destroy"}));
    // find_any also sees inactive objects, so null means gone and not merely switched off.
    EXPECT_EQ(t.scene().find_any("Parent"), nullptr);
    EXPECT_EQ(t.scene().find_any("Child"), nullptr);
    EXPECT_EQ(t.scene().objects().size(), 1u);
}

TEST_F(LifecycleTest, SceneChangeEndsEveryComponentAtEndOfFrame) {
    t.world.register_scene("Next", [](Scene& s) { s.create("N").add<Recorder>("N"); });
    t.load("First", [](Scene& s) {
        auto& r = s.create("F").add<Recorder>("F");
        // The request comes from inside F's own update. Ending the scene on the spot would destroy
        // the component whose callback is still running.
        r.on_update = [&r] { r.world().load_scene("Next"); };
    });
    g_calls.clear();
    t.step();
    // N wakes and starts within the same step, once F is gone, but its first update waits for the
    // next frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"F.update", "F.disable", "F.destroy", "N.awake",
                                                 "N.enable", "N.start"}));
    EXPECT_EQ(t.world.scene_name(), "Next");
}

TEST_F(LifecycleTest, FindSeesOnlyActiveObjects) {
    t.load("S", [](Scene& s) {
        GameObject& panel = s.create("LevelPaused");
        panel.tag = "Panel";
        GameObject& hidden = s.create("Hidden");
        hidden.tag = "Enemy";
        GameObject& inner = s.create("Inner", &hidden);
        inner.tag = "Enemy";
        s.create("Enemy1").tag = "Enemy";
        hidden.set_active(false);
    });
    Scene& s = t.scene();
    EXPECT_NE(s.find("LevelPaused"), nullptr);
    EXPECT_EQ(s.find("Hidden"), nullptr);
    EXPECT_EQ(s.find("Inner"), nullptr);  // active itself, but under an inactive parent
    EXPECT_NE(s.find_any("Inner"), nullptr);
    // Three objects carry the tag, but Hidden is off and Inner sits below it, so only Enemy1
    // counts. Switching Hidden on makes it 3.
    EXPECT_EQ(s.find_all_with_tag("Enemy").size(), 1u);
    s.find_any("Hidden")->set_active(true);
    EXPECT_EQ(s.find_all_with_tag("Enemy").size(), 3u);
    EXPECT_EQ(s.find_with_tag("Panel")->name, "LevelPaused");
}

TEST_F(LifecycleTest, DisablingParentDisablesChildrenAndEnablingBringsThemBack) {
    t.load("S", [](Scene& s) {
        GameObject& p = s.create("P");
        s.create("C", &p).add<Recorder>("C");
    });
    g_calls.clear();
    GameObject* p = t.scene().find("P");
    p->set_active(false);
    p->set_active(true);
    // The hooks run inside set_active, with no step in between, and reach the child. Neither awake
    // nor start is repeated on the way back.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C.disable", "C.enable"}));
}

}  // namespace
