// The HUD's warnings: an arc toward whoever hit the player (ahead, either side, behind, and as
// the player turns), the hurt flash, the low-health rim's heartbeat, and the pickup line and
// prompt.
#include "kit/player_hud.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui.h"
#include "kit/pickup.h"
#include "kit/player_health.h"
#include "kit/player_scene.h"

namespace {

using kit_testing::PlayerScene;

// Loads the scene and runs one frame before looking up the HUD and the player's health, so each
// test begins with a scene already running. The pointers belong to scene objects and are only
// borrowed here.
struct HudTest : ::testing::Test {
    PlayerScene p;
    kit::PlayerHud* hud = nullptr;
    kit::PlayerHealth* health = nullptr;
    void SetUp() override {
        p.load();
        p.t.step();
        hud = p.t.scene().find("PlayerHud")->get<kit::PlayerHud>();
        health = p.player->get<kit::PlayerHealth>();
    }
    // Goes through ApplyDamage with a full DamageInfo because the arc needs the attacker's
    // position; the plain apply_damage(amount) carries none.
    void shot_from(glm::vec3 at, float amount = 5.0f) {
        kit::DamageInfo hit;
        hit.amount = amount;
        hit.attacker_position = at;
        health->ApplyDamage(hit);
    }
    // Picks the live threat with the smallest age, so an earlier hit still fading does not get in
    // the way. Returns null when none is live, which a test must check before dereferencing unless
    // it has just fired a shot.
    const kit::PlayerHud::Threat* newest() const {
        const kit::PlayerHud::Threat* best = nullptr;
        for (const auto& t : hud->threats())
            if (t.live && (!best || t.age < best->age)) best = &t;
        return best;
    }
    // The rotations of the arcs drawn in the last frame.
    std::vector<float> drawn_arcs() {
        // Arcs are told from the rest of the screen drawing by their sprite, so this stays empty
        // once they have faded.
        std::vector<float> out;
        for (const auto& d : p.t.world.last_draw().screen)
            if (d.kind == engine::ScreenDraw::Kind::quad && d.texture == hud->threat_sprite)
                out.push_back(d.rotation_degrees);
        return out;
    }
};

TEST_F(HudTest, TheArcPointsAtTheShooterAheadOnEitherSideAndBehind) {
    // The player stands at the origin looking along -Z; +X is on the right.
    const struct {
        glm::vec3 at;
        // Degrees run clockwise from straight ahead: {6, 1, 6} is equally far to the right and
        // behind, which makes 90 + 45 = 135.
        float degrees;
    } cases[] = {{{0, 1, -12}, 0.0f},
                 {{9, 1, 0}, 90.0f},
                 {{-9, 1, 0}, -90.0f},
                 {{0, 1, 15}, 180.0f},
                 {{6, 1, 6}, 135.0f}};
    for (const auto& c : cases) {
        shot_from(c.at);
        p.t.step();
        const kit::PlayerHud::Threat* t = newest();
        ASSERT_NE(t, nullptr);
        const float got = hud->threat_degrees(*t);
        // The remainder folds the difference into -180 to 180, so -180 and 180 count as the same
        // direction: their difference of -360 folds to 0.
        EXPECT_NEAR(std::remainder(got - c.degrees, 360.0f), 0.0f, 0.5f) << c.degrees;
        bool drawn = false;
        for (float r : drawn_arcs())
            drawn = drawn || std::abs(std::remainder(r - c.degrees, 360.0f)) < 0.5f;
        EXPECT_TRUE(drawn) << c.degrees;
        // Waiting past the threat's lifetime also clears the screen for the next case, whose drawn
        // arcs then come from its own shot alone.
        p.t.step_seconds(hud->threat_seconds + 0.1);
        EXPECT_TRUE(drawn_arcs().empty()) << "faded " << c.degrees;
    }
}

TEST_F(HudTest, TheArcFollowsAsThePlayerTurnsAndFadesWhileTheFlashShows) {
    shot_from({10, 1, 0});
    p.t.step();
    EXPECT_TRUE(hud->hurt_flash->visible);
    const float strong = hud->threat_strength(*newest());
    p.cmd.look = {90.0f, 0.0f};  // a quarter turn to the right: the shooter is now ahead
    // The look is held for one frame and then zeroed, since the command repeats every frame and a
    // second one would turn the player another 90 degrees.
    p.t.step();
    p.cmd.look = {0.0f, 0.0f};
    p.t.step();
    EXPECT_NEAR(hud->threat_degrees(*newest()), 0.0f, 1.0f);
    EXPECT_LT(hud->threat_strength(*newest()), strong);
    p.t.step_seconds(hud->flash_seconds + 0.1);
    EXPECT_FALSE(hud->hurt_flash->visible);

    // A fall hurts from nowhere: a flash, no arc.
    p.t.step_seconds(hud->threat_seconds);
    // The earlier arc has had its full lifetime to expire by now, so a live threat found below
    // could only come from this hit.
    health->apply_damage(3.0f);
    p.t.step();
    EXPECT_TRUE(hud->hurt_flash->visible);
    EXPECT_EQ(newest(), nullptr);
}

TEST_F(HudTest, LowHealthBeatsFasterAsHealthFallsAndCallsTheHeartbeatHook) {
    int beats = 0;
    hud->on_heartbeat = [&] { ++beats; };
    p.t.step_seconds(2);
    EXPECT_EQ(beats, 0);
    EXPECT_FALSE(hud->low_health->visible);
    health->hit_points = 25;
    // Both low-health runs last the same 3.05 seconds, so their beat counts compare directly as
    // rates.
    p.t.step_seconds(3.05);
    EXPECT_TRUE(hud->low_health->visible);
    const int calm = beats;
    EXPECT_GE(calm, 2);
    // Counting restarts from zero, otherwise the beats at 25 health would be included and the
    // comparison would pass at any rate.
    beats = 0;
    health->hit_points = 6;
    p.t.step_seconds(3.05);
    EXPECT_GT(beats, calm);
    health->hit_points = 80;
    p.t.step();
    EXPECT_FALSE(hud->low_health->visible);
}

TEST_F(HudTest, ThePlayerHearsTheHeartbeatOnlyWhileLowOnHealth) {
    p.t.step_seconds(2);
    EXPECT_EQ(p.t.sounds().count("heartbeat"), 0);
    health->hit_points = 20;
    p.t.step_seconds(3.05);
    const int low = p.t.sounds().count("heartbeat");
    EXPECT_GE(low, 2);
    health->hit_points = 90;
    p.t.step_seconds(3);
    // The count covers all sounds so far, so an unchanged total after three more seconds means
    // that no beat played once health was back at 90.
    EXPECT_EQ(p.t.sounds().count("heartbeat"), low);
}

TEST_F(HudTest, APickupInReachIsPromptedAndTakingItSaysWhatItGave) {
    // Uses a scene of its own because the pickup is added while the scene is being built, and the
    // fixture's scene is already loaded.
    PlayerScene q;
    kit::Pickup* ammo = nullptr;
    q.load([&](engine::Scene& s, engine::GameObject&) {
        engine::GameObject& o = s.create("Ammo");
        o.transform.set_local_position({0, 1.0f, -2.0f});  // in front of the eye, within reach
        ammo = &o.add<kit::Pickup>();
        ammo->amount = 60;
    });
    q.t.step();
    auto* h = q.t.scene().find("PlayerHud")->get<kit::PlayerHud>();
    EXPECT_EQ(h->pickup_prompt->text, "PICK  +60 ammo");
    EXPECT_TRUE(h->pickup_line->text.empty());
    q.press(&kit::PlayerCommand::pick);
    q.t.step();
    EXPECT_EQ(h->pickup_line->text, "+60 ammo");
    EXPECT_TRUE(h->pickup_prompt->text.empty());
    q.t.step_seconds(h->pickup_line_seconds + 0.1);
    EXPECT_TRUE(h->pickup_line->text.empty());

    char buf[32];
    kit::Pickup::describe(kit::Pickup::Kind::health, 25, buf, sizeof buf);
    EXPECT_STREQ(buf, "+25 health");
}

}  // namespace
