/*
 * Checks how the health and ammo read-outs turn the player's state into HUD text, colours and
 * change callbacks. The fixture attaches its recording hooks while the scene is being built,
 * before the first frame, so the very first report is caught as well. Tests then alter health or
 * weapons, step some frames and compare the text with the recorded calls.
 */
#include "kit/readouts.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/ui.h"
#include "kit/player_health.h"
#include "kit/player_scene.h"

namespace {

// format_general returns the length written, which bounds the string, so nothing here depends on a
// terminator.
std::string general(float v) {
    char buf[32];
    return std::string(buf, kit::format_general(v, buf, sizeof buf));
}

TEST(NumberFormatTest, GeneralNumberFormat) {
    EXPECT_EQ(general(62.5f), "62.5");
    EXPECT_EQ(general(100.0f), "100");
    EXPECT_EQ(general(0.0f), "0");
    EXPECT_EQ(general(-10.0f), "-10");
    // Seven significant digits are kept and trailing zeros dropped, which is why 100 has no
    // decimal point.
    EXPECT_EQ(general(33.333332f), "33.33333");
    EXPECT_EQ(general(150.25f), "150.25");
}

// The read-outs as the player carries them, with their texts on the HUD.
struct ReadoutTest : ::testing::Test {
    kit_testing::PlayerScene p;
    kit::HealthReadout* health = nullptr;
    kit::AmmoReadout* ammo = nullptr;
    std::vector<float> health_calls;
    std::vector<std::tuple<int, int, bool>> ammo_calls;

    void SetUp() override {
        p.load([this](engine::Scene&, engine::GameObject& player) {
            health = player.get<kit::HealthReadout>();
            ammo = player.get<kit::AmmoReadout>();
            health->on_change = [this](const kit::HealthReadout&, float v) {
                health_calls.push_back(v);
            };
            ammo->on_change = [this](int m, int r, bool d) { ammo_calls.emplace_back(m, r, d); };
        });
        p.t.step();
    }
    kit::PlayerHealth& hp() { return *p.player->get<kit::PlayerHealth>(); }
    std::string health_text() { return health->text->text; }
    std::string ammo_text() { return ammo->text->text; }
};

TEST_F(ReadoutTest, HealthShowsOnTheFirstFrameAndThenOnlyOnChanges) {
    EXPECT_EQ(health_text(), "Health : 100");
    EXPECT_EQ(health_calls, std::vector<float>{100.0f});
    p.t.step(5);
    EXPECT_EQ(health_calls.size(), 1u);
    hp().apply_damage(37.5f);
    p.t.step(3);
    EXPECT_EQ(health_text(), "Health : 62.5");
    EXPECT_EQ(health_calls, (std::vector<float>{100.0f, 62.5f}));
}

TEST_F(ReadoutTest, NegativeHealthShowsAsZeroUnlessNegativesAreShown) {
    // Written straight to the field to put health below zero without going through damage.
    hp().hit_points = -10.0f;
    p.t.step();
    EXPECT_EQ(health_text(), "Health : 0");
    EXPECT_EQ(health_calls.back(), -10.0f);  // the hook still hears the real value
    health->show_negative_values = true;
    hp().hit_points = -12.5f;
    p.t.step();
    EXPECT_EQ(health_text(), "Health : -12.5");
}

TEST_F(ReadoutTest, AmmoShowsMagazineAndReserveAndHidesForAWeaponThatDoesNotReload) {
    const kit::PlayerWeapon& pistol = p.weapons->weapons[kit::kSidearmPosition];
    EXPECT_EQ(ammo_text(),
              "Ammo : " + std::to_string(pistol.magazine) + " / " + std::to_string(pistol.reserve));
    ASSERT_EQ(ammo_calls.size(), 1u);
    p.press(&kit::PlayerCommand::fire);
    p.t.step(3);
    EXPECT_EQ(ammo_text(), "Ammo : 11 / 48");
    // Four frames have run since the shot, one in press and three after it, yet only one call was
    // added: the hook follows changes, not frames.
    EXPECT_EQ(ammo_calls.size(), 2u);
    EXPECT_EQ(ammo_calls.back(), std::make_tuple(11, 48, true));

    // A direct hand-over to the grenades: same counts would still show as a change of display.
    ammo->magazine = 11;
    ammo->reserve = 48;
    ammo->magazine_display = false;
    // Refreshed by hand with no frame in between, so the text comes from the values just set. The
    // counts still match the last report and only the display flag differs, which is enough to
    // call the hook again.
    ammo->refresh();
    EXPECT_EQ(ammo_text(), "");
    EXPECT_EQ(ammo_calls.back(), std::make_tuple(11, 48, false));
}

TEST_F(ReadoutTest, LowAmmoAndLowHealthTakeTheWarningColour) {
    // Copied before the magazine runs low, because the text's own colour is replaced by the
    // warning one.
    const engine::Colour normal = ammo->text->colour;
    p.weapons->weapons[kit::kSidearmPosition].magazine = 3;
    p.t.step();
    EXPECT_EQ(ammo->text->colour, ammo->warning_colour);
    EXPECT_NE(normal, ammo->warning_colour);
    hp().hit_points = 20.0f;
    p.t.step();
    EXPECT_EQ(health->text->colour, health->warning_colour);
}

}  // namespace
