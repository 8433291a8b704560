/*
 * Checks how the game's stored state reaches the kit's player and how grenade counts get back into
 * the store. A test that needs a loadout writes the preferences first and then calls load(), which
 * builds the player, installs the hooks and runs one frame. After that, press() drives single
 * frames through a scripted command, and the tests read the weapon list, the readouts, the static
 * health value and the stored count. Weapons have two numberings here: store numbers in the
 * preferences and positions in the player's weapon list.
 */
#include "game/mission/kit_hooks/player_hooks.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/ui.h"
#include "game/mission/game_controller.h"
#include "game/state/keys.h"
#include "kit/fps_player.h"
#include "kit/level_collision.h"
#include "kit/player_health.h"
#include "kit/player_input.h"
#include "kit/readouts.h"
#include "kit/weapons.h"
#include "support/test_world.h"

namespace {

using game::Game_Controller;
namespace keys = game::keys;

// The kit's player with the game's hooks, in a scene of its own, driven by a scripted command.
struct PlayerRig {
    testing_support::TestWorld t;
    engine::GameObject* player = nullptr;
    kit::PlayerCommand cmd;
    // Optional. load() calls it after the hooks are installed but before the first frame, so a
    // test can still change the list's configuration.
    std::function<void(kit::WeaponList&)> before_start;

    void load() {
        t.load("Hooks", [this](engine::Scene& s) {
            kit::LevelCollision::ensure(s).world.add_box(
                {glm::vec3(-50, -1, -50), glm::vec3(50, 0, 50)});
            player = &kit::build_player(s, {0, 0, 0});
            game::install_player_hooks(*player);
            player->get<kit::PlayerInput>()->on_command = [this](kit::PlayerCommand& c) {
                // Replaces the whole command, so nothing the input gathered by itself reaches the
                // test. The lambda keeps the rig's address, so the rig must not move while the
                // player lives.
                c = cmd;
            };
            if (before_start) before_start(*weapons());
        });
        t.step();
    }
    // Sets one flag for a single frame. Without the reset, the flag would still be set in later
    // steps and could act again.
    void press(bool kit::PlayerCommand::*edge) {
        cmd.*edge = true;
        t.step();
        cmd.*edge = false;
    }
    engine::Prefs& prefs() { return t.world.prefs(); }
    kit::WeaponList* weapons() { return player->get<kit::WeaponList>(); }
    kit::PlayerHealth& health() { return *player->get<kit::PlayerHealth>(); }
    std::set<int> carried() {
        std::set<int> out;
        for (int i = 0; i < int(weapons()->weapons.size()); ++i)
            if (weapons()->weapons[i].carried) out.insert(i);
        return out;
    }
};

struct PlayerHooksTest : PlayerRig, ::testing::Test {};

// healthValue is static, so it is zeroed before load() to prove that the 1.0 comes from this
// player's first frame. 50 of 100 points then gives 0.5.
TEST_F(PlayerHooksTest, HealthBarFollowsTheReadoutButNotANegativeItHides) {
    Game_Controller::healthValue = 0.0f;
    load();
    EXPECT_FLOAT_EQ(Game_Controller::healthValue, 1.0f);  // the first frame always counts
    health().apply_damage(50.0f);
    t.step();
    EXPECT_FLOAT_EQ(Game_Controller::healthValue, 0.5f);
    // The text shows -10 as 0, but the bar keeps the 0.5 of the frame before; it goes neither to 0
    // nor to -0.1.
    health().hit_points = -10.0f;
    t.step();
    EXPECT_EQ(player->get<kit::HealthReadout>()->text->text, "Health : 0");
    EXPECT_FLOAT_EQ(Game_Controller::healthValue, 0.5f);
    // Heals past the full bar still divide by 100.
    health().hit_points = 150.0f;
    t.step();
    EXPECT_FLOAT_EQ(Game_Controller::healthValue, 1.5f);
}

// Store weapon n sits at list position n + 2: owning 0, 2 and 5 carries positions 2, 4 and 7.
// Position 0 is the sidearm, carried in each case, and position 1 is the extra weapon, carried
// when Gun is 0. If the equipped weapon is not owned, the hand gets the configured first weapon
// when that is carried, otherwise the sidearm.
TEST(PlayerHooksSetUpTest, StoredLoadoutChoosesCarriedWeaponsAndTheOneInHand) {
    const struct {
        const char* what;
        int gun, equipped;
        std::set<int> owned;  // store weapons 0..7
        int configured_first;
        std::set<int> carried;
        int in_hand;
    } cases[] = {
        {"extra weapon and store weapon 0 equipped", 0, 0, {0}, 0, {0, 1, 2}, 2},
        {"extra weapon stands in for an unowned weapon 0", 0, 0, {}, 0, {0, 1}, 1},
        {"equipped but not owned: the sidearm", 1, 3, {1}, 0, {0, 3}, 0},
        {"equipped but not owned: the configured first", 1, 5, {1}, 3, {0, 3}, 3},
        {"configured first not carried: the sidearm", 1, 5, {1}, 6, {0, 3}, 0},
        {"owned rifles and a sniper, one equipped", 1, 2, {0, 2, 5}, 0, {0, 2, 4, 7}, 4},
        {"extra weapon carried, a store weapon in hand", 0, 7, {7}, 0, {0, 1, 9}, 9},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps the ownership keys of one case out of the next.
        PlayerRig h;
        set(h.prefs(), keys::Gun, c.gun);
        set(h.prefs(), keys::isWeapon_Equiped, c.equipped);
        for (int i : c.owned)
            h.prefs().set_int(keys::weapon_owned(i), 1);
        h.before_start = [&](kit::WeaponList& list) { list.first_weapon = c.configured_first; };
        h.load();
        EXPECT_EQ(h.carried(), c.carried) << c.what;
        EXPECT_EQ(h.weapons()->current(), c.in_hand) << c.what;
    }
}

TEST_F(PlayerHooksTest, OwnedGrenadesAreCarriedWithTheStoredCount) {
    prefs().set_int(keys::weapon_owned(8), 1);
    // Stored as 1 so that the 0 read back below shows that bringing up the player clears it.
    prefs().set_int(keys::health_item(0), 1);
    set(prefs(), keys::GrenadeEquip, 4);
    set(prefs(), keys::Gun, 1);
    load();
    EXPECT_TRUE(weapons()->weapons[kit::kGrenadePosition].carried);
    EXPECT_EQ(weapons()->weapons[kit::kGrenadePosition].reserve, 4);
    EXPECT_EQ(prefs().get_int(keys::health_item(0)), 0);
    EXPECT_EQ(weapons()->current(), kit::kSidearmPosition);
    EXPECT_EQ(get(prefs(), keys::GrenadeEquip), 4);  // a gun in hand leaves the store alone
}

// The count goes 3, 2, 1, read right after the frame of each press, so a mission that ends at once
// loses no throw. The second load() reuses the same preferences and finds 1.
TEST_F(PlayerHooksTest, EachThrowWritesTheCountLeftInTheSameFrameAndTheNextMissionStartsWithIt) {
    prefs().set_int(keys::weapon_owned(8), 1);
    set(prefs(), keys::GrenadeEquip, 3);
    set(prefs(), keys::Gun, 1);
    load();
    press(&kit::PlayerCommand::grenade);
    EXPECT_EQ(get(prefs(), keys::GrenadeEquip), 2);
    t.step_seconds(1.0);
    press(&kit::PlayerCommand::grenade);
    EXPECT_EQ(get(prefs(), keys::GrenadeEquip), 1);
    t.step_seconds(3.0);

    load();  // the next mission
    EXPECT_EQ(weapons()->weapons[kit::kGrenadePosition].reserve, 1);
}

TEST_F(PlayerHooksTest, SwitchingToAWeaponThatDoesNotReloadWritesItsCount) {
    prefs().set_int(keys::weapon_owned(8), 1);
    set(prefs(), keys::GrenadeEquip, 3);
    set(prefs(), keys::Gun, 1);
    load();
    // Added ammo alone does not touch the store, which still holds 3 a frame later. Switching to
    // the grenades writes 3 + 2 = 5.
    weapons()->add_ammo(kit::kGrenadePosition, 2);  // picked up in the level, not yet shown
    t.step();
    EXPECT_EQ(get(prefs(), keys::GrenadeEquip), 3);
    press(&kit::PlayerCommand::switch_weapon);
    ASSERT_EQ(weapons()->current(), kit::kGrenadePosition);
    EXPECT_EQ(get(prefs(), keys::GrenadeEquip), 5);
    EXPECT_EQ(player->get<kit::AmmoReadout>()->text->text, "");
}

}  // namespace
