/*
 * Plays the weapons, grenades and pickups in small scenes and checks rounds, hits, timing and what
 * the player sees of his gun. The fixture sets up one rifle with round numbers, ten shots a
 * second, 30 rounds loaded and 40 in reserve, and most expected values follow from these. Commands
 * reach the weapon list either through a press or by holding a field of cmd over several steps,
 * and the list then drives the camera, the view model and the readout. Each test must load before
 * it touches the player, as the pointers it uses come from the loaded scene.
 */
#include "kit/weapons.h"

#include <gtest/gtest.h>

#include "engine/render.h"
#include "engine/world.h"
#include "kit/fps_controller.h"
#include "kit/grenade.h"
#include "kit/pickup.h"
#include "kit/player_health.h"
#include "kit/player_scene.h"
#include "kit/view_model.h"
#include "kit/weapon_readout.h"

namespace {

using kit_testing::FakeTarget;
using kit_testing::make_box;
using kit_testing::PlayerScene;

constexpr int kRifle = kit::kFirstStoreWeaponPosition;       // store weapon 0
constexpr int kSniper = kit::kFirstStoreWeaponPosition + 5;  // store weapon 5

// A player holding a rifle that fires 10 a second dead straight, a target 10 m ahead whose body
// is at eye height (its feet raised), and another whose head is.
struct WeaponsTest : ::testing::Test {
    // The scene is not loaded in a SetUp, because many tests need to change it while it is being
    // built.
    PlayerScene p;
    FakeTarget* body_target = nullptr;

    // The fixture's own settings come first and extra runs last, so a test can override any of
    // them, first_weapon included. The step afterwards starts the weapon list up, so a test begins
    // with the first weapon already in hand.
    void load(std::function<void(engine::Scene&, engine::GameObject&)> extra = {}) {
        p.load([this, extra](engine::Scene& s, engine::GameObject& player) {
            body_target = &p.add_target(s, {0, 0.6f, -10});
            // Enough to outlast a full magazine, so hits keep being counted instead of stopping at
            // a kill.
            body_target->hit_points = 1e6f;
            auto* list = player.get<kit::WeaponList>();
            kit::WeaponStats& rifle = list->weapons[kRifle].stats;
            rifle.fire_rate = 10.0f;
            // Both spreads are zeroed, so a shot goes straight to the crosshair whether zoomed or
            // not.
            rifle.spread = rifle.zoom_spread = 0.0f;
            list->weapons[kRifle].carried = true;
            list->weapons[kRifle].reserve = 40;
            list->first_weapon = kRifle;
            if (extra) extra(s, player);
        });
        p.t.step();
    }
    kit::PlayerWeapon& rifle() { return p.weapons->weapons[kRifle]; }
};

// One second at ten a second gives 10 shots, or 11 when the one at the very start and the one at
// the very end both fall inside it. Rounds used and hits landed must match whatever number it was,
// so no shot is lost or counted twice.
TEST_F(WeaponsTest, HeldFireShootsAtTheWeaponsRateAndHurtsWhatItHits) {
    load();
    ASSERT_EQ(p.weapons->current(), kRifle);
    p.cmd.fire = true;
    p.t.step_seconds(1.0);
    const int shots = p.weapons->shots_fired();
    EXPECT_GE(shots, 10);
    EXPECT_LE(shots, 11);
    EXPECT_EQ(rifle().magazine, 30 - shots);
    ASSERT_EQ(int(body_target->hits.size()), shots);
    const kit::DamageInfo& hit = body_target->hits.front();
    EXPECT_FLOAT_EQ(hit.amount, rifle().stats.damage);
    EXPECT_EQ(hit.part, kit::BodyPart::body);
    EXPECT_TRUE(hit.from_player);
    EXPECT_FALSE(hit.explosion);
    EXPECT_EQ(hit.attacker, p.player);
    EXPECT_NEAR(hit.direction.z, -1.0f, 1e-4f);
    EXPECT_TRUE(p.weapons->hit_mark());
}

// The three targets stand in separate lanes at x = 0, 5 and -5, and the player is teleported into
// the lane to be tested. The targets with their feet at 0 offer the head at eye height; those
// raised by 0.6 offer the body.
TEST_F(WeaponsTest, AHeadBoxMakesAHeadHitAndAWallStopsTheShot) {
    FakeTarget* head_target = nullptr;
    load([&](engine::Scene& s, engine::GameObject&) {
        head_target = &p.add_target(s, {5, 0, -10}, "Head");
        kit::LevelCollision::ensure(s).world.add_box(make_box({-10, 0, -31}, {10, 5, -30}));
        p.add_target(s, {-5, 0.6f, -40}, "BehindWall");
    });
    p.controller->teleport({5, 0, 0});
    p.press(&kit::PlayerCommand::fire);
    ASSERT_EQ(head_target->hits.size(), 1u);
    EXPECT_EQ(head_target->hits[0].part, kit::BodyPart::head);
    EXPECT_TRUE(p.weapons->last_hit_head());

    auto* hidden = p.t.scene().find("BehindWall")->get<FakeTarget>();
    p.controller->teleport({-5, 0, 0});
    // Longer than the rifle's tenth of a second between shots, so the next press is not refused
    // for coming too soon.
    p.t.step_seconds(0.5);
    kit::RayHit seen;
    // The hook reports where the shot ended even if nobody was hurt. Here that is the wall's near
    // face at z = -30, so 30 m from the player, with no owner because it is plain level geometry.
    p.weapons->on_shot = [&](const kit::RayHit& hit, kit::Damageable*) { seen = hit; };
    p.press(&kit::PlayerCommand::fire);
    EXPECT_TRUE(hidden->hits.empty());
    EXPECT_NEAR(seen.distance, 30.0f, 0.1f);
    EXPECT_EQ(seen.owner, nullptr);
}

// Holding fire for a second gives one shot. The frame with fire released is needed before the
// second press, since a semi-automatic looks for the change from up to down and not for the
// button's state.
TEST_F(WeaponsTest, SemiAutomaticFiresOncePerPress) {
    load([](engine::Scene&, engine::GameObject& player) {
        player.get<kit::WeaponList>()->first_weapon = kit::kSidearmPosition;
    });
    p.cmd.fire = true;
    p.t.step_seconds(1.0);
    EXPECT_EQ(p.weapons->shots_fired(), 1);
    p.cmd.fire = false;
    p.t.step();
    p.press(&kit::PlayerCommand::fire);
    EXPECT_EQ(p.weapons->shots_fired(), 2);
}

TEST_F(WeaponsTest, AnEmptyMagazineReloadsByItselfFromTheReserve) {
    load();
    p.cmd.fire = true;
    // The thirtieth shot falls at about 2.9 s, and the extra time lets the weapon notice the empty
    // magazine and begin to reload.
    p.t.step_seconds(3.1);  // 30 rounds at 10 a second
    EXPECT_EQ(rifle().magazine, 0);
    EXPECT_TRUE(p.weapons->reloading());
    const int shots = p.weapons->shots_fired();
    p.t.step_seconds(1.0);  // still held: nothing fires while reloading
    EXPECT_EQ(p.weapons->shots_fired(), shots);
    // Fire is let go before the reload ends; otherwise the rifle would start shooting again and
    // the magazine would not be found at 30. The reserve goes from 40 to 10.
    p.cmd.fire = false;
    p.t.step_seconds(rifle().stats.reload_time);
    EXPECT_FALSE(p.weapons->reloading());
    EXPECT_EQ(rifle().magazine, 30);
    EXPECT_EQ(rifle().reserve, 10);
}

// The magazine has room for 25 rounds but the reserve holds 12, so 5 becomes 17 and the reserve 0.
// With nothing in reserve a reload must not start, neither by command nor by itself.
TEST_F(WeaponsTest, ReloadTopsUpOnlyWhatTheReserveHolds) {
    load();
    rifle().magazine = 5;
    rifle().reserve = 12;
    p.press(&kit::PlayerCommand::reload);
    EXPECT_TRUE(p.weapons->reloading());
    p.t.step_seconds(rifle().stats.reload_time + 0.1);
    EXPECT_EQ(rifle().magazine, 17);
    EXPECT_EQ(rifle().reserve, 0);
    p.press(&kit::PlayerCommand::reload);  // nothing left to load
    EXPECT_FALSE(p.weapons->reloading());
    rifle().magazine = 0;
    p.t.step();
    EXPECT_FALSE(p.weapons->reloading());  // empty and no reserve: no endless reload
}

// The order is by position in the list and wraps at its end. From the rifle it goes to the sniper,
// past the empty grenades to the sidearm, and back to the rifle. Once there are grenades to hold,
// the same step from the sniper stops at them.
TEST_F(WeaponsTest, SwitchGoesRoundTheCarriedWeapons) {
    load([](engine::Scene&, engine::GameObject& player) {
        auto& w = player.get<kit::WeaponList>()->weapons;
        w[kSniper].carried = true;
        w[kit::kGrenadePosition].carried = true;  // carried, but no grenade left to hold
        w[kit::kGrenadePosition].reserve = 0;
    });
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        p.press(&kit::PlayerCommand::switch_weapon);
        seen.push_back(p.weapons->current());
    }
    EXPECT_EQ(seen, (std::vector<int>{kSniper, kit::kSidearmPosition, kRifle, kSniper}));
    p.weapons->weapons[kit::kGrenadePosition].reserve = 2;
    p.press(&kit::PlayerCommand::switch_weapon);
    EXPECT_EQ(p.weapons->current(), kit::kGrenadePosition);
}

// Stepping back from the rifle gives the sidearm, then wraps past the empty grenades to the
// sniper, and the third step returns to the rifle, from which the slot cases go on.
TEST_F(WeaponsTest, SwitchGoesBothWaysAndNumberKeysPickTheNthCarried) {
    load([](engine::Scene&, engine::GameObject& player) {
        auto& w = player.get<kit::WeaponList>()->weapons;
        w[kSniper].carried = true;
        w[kit::kGrenadePosition].carried = true;
        w[kit::kGrenadePosition].reserve = 0;  // nothing to hold: skipped both ways and by number
    });
    std::vector<int> back;
    for (int i = 0; i < 3; ++i) {
        p.press(&kit::PlayerCommand::switch_back);
        back.push_back(p.weapons->current());
    }
    EXPECT_EQ(back, (std::vector<int>{kit::kSidearmPosition, kSniper, kRifle}));

    // Slots count from zero through the weapons that can be held, not through list positions: 0 is
    // the sidearm, 1 the rifle, 2 the sniper. Slots 3 and 8 name nothing and must leave the rifle
    // where it is, so the case that takes the rifle comes before them.
    const struct {
        int slot;
        int in_hand;
    } cases[] = {{0, kit::kSidearmPosition}, {2, kSniper}, {1, kRifle}, {3, kRifle}, {8, kRifle}};
    for (const auto& c : cases) {
        p.cmd.select_slot = c.slot;
        p.t.step();
        // -1 stands for no slot asked for; without the reset the choice would be repeated on every
        // later step.
        p.cmd.select_slot = -1;
        EXPECT_EQ(p.weapons->current(), c.in_hand) << c.slot;
    }
    // The wheel and the number keys of a desktop reach the same switches.
    p.scripted = false;
    // The rows build on each other, starting from the rifle: scrolling down takes the next weapon,
    // the sniper, and scrolling up goes back. The keys count from one, so key 3 is slot 2. The key
    // column is not used in the scroll rows.
    const struct {
        float scroll;
        engine::Key key;
        bool use_key;
        int in_hand;
    } desk[] = {{-1.0f, engine::Key::n1, false, kSniper},
                {1.0f, engine::Key::n1, false, kRifle},
                {0.0f, engine::Key::n1, true, kit::kSidearmPosition},
                {0.0f, engine::Key::n3, true, kSniper}};
    for (const auto& d : desk) {
        p.t.world.inject_input([&](engine::Input& in) {
            if (d.use_key) {
                // Down and up arrive in the same frame, so a quick tap must count even though the
                // key is no longer held when the frame looks at it.
                in.key_event(d.key, true);
                in.key_event(d.key, false);
            } else {
                in.mouse_scroll(d.scroll);
            }
        });
        p.t.step(2);
        EXPECT_EQ(p.weapons->current(), d.in_hand) << d.scroll << int(d.key);
    }
}

// Covers a hook that picks the first weapon at start-up. A weapon that is not carried gives way to
// the sidearm, and a position past the end of the list, 99, must not be used as an index but ends
// at position 0.
TEST(WeaponStartUpTest, HookRunsFirstThenTheFirstWeaponIsTakenIfCarried) {
    const struct {
        int first;
        bool carried;
        int in_hand;
    } cases[] = {{4, true, 4}, {4, false, kit::kSidearmPosition}, {99, true, 0}};
    for (const auto& c : cases) {
        PlayerScene p;
        // Starts as true, so the test also fails if the hook is never called.
        bool bound_before = true;
        p.load([&](engine::Scene&, engine::GameObject& player) {
            player.get<kit::WeaponList>()->on_start_up = [&](kit::WeaponList& list) {
                bound_before = list.camera != nullptr || list.input != nullptr;
                list.first_weapon = c.first;
                if (c.first < kit::kWeaponPositions) list.weapons[c.first].carried = c.carried;
            };
        });
        p.t.step();
        EXPECT_FALSE(bound_before);
        EXPECT_EQ(p.weapons->current(), c.in_hand) << c.first << c.carried;
    }
}

TEST_F(WeaponsTest, ZoomNarrowsTheViewSlowsTheLookAndScopesTheSniper) {
    load([](engine::Scene&, engine::GameObject& player) {
        player.get<kit::WeaponList>()->weapons[kSniper].carried = true;
    });
    auto* cam = p.player->find_child("Main Camera")->get<engine::Camera>();
    // Read before the first zoom, since this is the value that both leaving the zoom and switching
    // weapons must restore.
    const float base = cam->field_of_view;
    p.press(&kit::PlayerCommand::zoom);
    EXPECT_TRUE(p.weapons->zoomed());
    EXPECT_FALSE(p.weapons->scoped());
    EXPECT_FLOAT_EQ(cam->field_of_view, rifle().stats.zoom_fov);
    EXPECT_FLOAT_EQ(p.input->look_scale, rifle().stats.zoom_look);
    p.press(&kit::PlayerCommand::zoom);
    EXPECT_FLOAT_EQ(cam->field_of_view, base);
    EXPECT_FLOAT_EQ(p.input->look_scale, 1.0f);

    p.press(&kit::PlayerCommand::switch_weapon);
    ASSERT_EQ(p.weapons->current(), kSniper);
    p.press(&kit::PlayerCommand::zoom);
    EXPECT_TRUE(p.weapons->scoped());
    // Compares the sniper's scope with the rifle's zoom: the scope has to be the narrower view.
    EXPECT_LT(cam->field_of_view, rifle().stats.zoom_fov);
    auto* body = p.player->find_child("WeaponBody")->get<engine::MeshRenderer>();
    EXPECT_FALSE(body->enabled());                // the gun hides behind the scope
    p.press(&kit::PlayerCommand::switch_weapon);  // a switch drops the zoom
    EXPECT_FALSE(p.weapons->zoomed());
    EXPECT_FLOAT_EQ(cam->field_of_view, base);
    EXPECT_TRUE(body->enabled());
}

// The two signs of a shot last for different times. The flash is gone after 0.1 s, while the fired
// flag still stands at about 0.4 s and has dropped by about 0.6 s.
TEST_F(WeaponsTest, AShotFlashesTheMuzzleAndRaisesTheFiredFlagForAMoment) {
    load();
    EXPECT_FALSE(kit::PlayerWeapon::weapon_fired(p.t.scene()));
    auto* view = p.player->find_child("WeaponView")->get<kit::ViewModel>();
    p.press(&kit::PlayerCommand::fire);
    EXPECT_TRUE(kit::PlayerWeapon::weapon_fired(p.t.scene()));
    EXPECT_TRUE(view->flash_visible());
    EXPECT_EQ(p.t.sounds().count("shot_rifle"), 1);
    p.t.step_seconds(0.1);
    EXPECT_FALSE(view->flash_visible());
    p.t.step_seconds(0.3);
    EXPECT_TRUE(kit::PlayerWeapon::weapon_fired(p.t.scene()));
    p.t.step_seconds(0.2);
    EXPECT_FALSE(kit::PlayerWeapon::weapon_fired(p.t.scene()));
}

// One blast with a radius of 7 m meets four targets: one in the open at 3 m, one beyond reach at 9
// m, one behind a wall, and the thrower himself at 2 m. The returned 1 counts targets hurt, not
// boxes touched.
TEST(BlastTest, HurtsWhatIsInItsRadiusAndInTheOpenOnceEach) {
    testing_support::TestWorld t;
    FakeTarget *near = nullptr, *far = nullptr, *sheltered = nullptr, *thrower = nullptr;
    kit::CollisionWorld* world = nullptr;
    t.load("Blast", [&](engine::Scene& s) {
        world = &kit::LevelCollision::ensure(s).world;
        auto target = [&](const char* name, glm::vec3 at) {
            engine::GameObject& o = s.create(name);
            o.transform.set_local_position(at);
            // Two boxes: a blast still hurts it once.
            world->add_box(make_box(at - glm::vec3(0.3f, 0, 0.3f), at + glm::vec3(0.3f, 1.4f, 0.3f),
                                    kit::kCharacterLayer, &o));
            world->add_box(make_box(at + glm::vec3(-0.2f, 1.4f, -0.2f),
                                    at + glm::vec3(0.2f, 1.8f, 0.2f), kit::kCharacterLayer, &o,
                                    kit::BodyPart::head));
            return &o.add<FakeTarget>();
        };
        near = target("Near", {3, 0, 0});
        far = target("Far", {9, 0, 0});
        sheltered = target("Sheltered", {-3, 0, 0});
        thrower = target("Thrower", {0, 0, 2});
        world->add_box(make_box({-2, 0, -3}, {-1.5f, 3, 3}));  // shelters the one at x = -3
    });
    kit::Blast b;
    b.centre = {0, 0.7f, 0};
    b.radius = 7.0f;
    b.damage = 100.0f;
    b.attacker = &thrower->game_object();
    EXPECT_EQ(kit::apply_blast(t.scene(), *world, b), 1);
    ASSERT_EQ(near->hits.size(), 1u);
    EXPECT_TRUE(near->hits[0].explosion);
    // Damage falls off evenly to zero at the edge of the radius: at 3 m of 7 it is 100 * 4/7,
    // about 57. The distance runs to the target's middle; measured to the face of its box, 2.7 m,
    // it would be about 61 and miss the tolerance.
    EXPECT_NEAR(near->hits[0].amount, 100.0f * (1.0f - 3.0f / 7.0f), 0.5f);
    EXPECT_GT(near->hits[0].direction.x, 0.9f);
    EXPECT_TRUE(far->hits.empty());
    EXPECT_TRUE(sheltered->hits.empty());
    EXPECT_TRUE(thrower->hits.empty());
    // This second blast hurts the near target again, so only the thrower's hits are looked at
    // after it.
    b.hurts_attacker = true;
    kit::apply_blast(t.scene(), *world, b);
    EXPECT_EQ(thrower->hits.size(), 1u);
}

// Follows one throw through time: the count drops at once and the grenade position is in hand, by
// 0.6 s the rifle is back while the fuse still burns, and within the next two seconds it bursts.
// The spent grenade's object is gone half a second later.
TEST_F(WeaponsTest, AGrenadeIsThrownWithItsFuseAndTheGunComesBack) {
    FakeTarget* target = nullptr;
    load([&](engine::Scene& s, engine::GameObject& player) {
        auto& g = player.get<kit::WeaponList>()->weapons[kit::kGrenadePosition];
        g.carried = true;
        g.reserve = 2;
        g.stats.throw_speed = 3.0f;  // a short lob
        target = &p.add_target(s, {0, 0, -3}, "Close");
    });
    p.press(&kit::PlayerCommand::grenade);
    EXPECT_EQ(p.weapons->weapons[kit::kGrenadePosition].reserve, 1);
    EXPECT_EQ(p.weapons->current(), kit::kGrenadePosition);
    ASSERT_NE(p.t.scene().find("Grenade"), nullptr);
    p.press(&kit::PlayerCommand::grenade);  // too soon for another
    EXPECT_EQ(p.weapons->weapons[kit::kGrenadePosition].reserve, 1);
    p.t.step_seconds(0.6);
    EXPECT_EQ(p.weapons->current(), kRifle);
    EXPECT_TRUE(target->hits.empty());  // the fuse still burns
    p.t.step_seconds(2.0);
    ASSERT_EQ(target->hits.size(), 1u);
    EXPECT_TRUE(target->hits[0].explosion);
    EXPECT_GT(target->hits[0].amount, 0.0f);
    p.t.step_seconds(0.5);
    EXPECT_EQ(p.t.scene().find("Grenade"), nullptr);
    EXPECT_EQ(p.player->get<kit::PlayerHealth>()->hit_points, 100.0f);  // the thrower is spared
}

// A pickup that is taken is switched off and not destroyed, so the pointers stay good and
// active_self tells whether it was used. The first two lie within a step of the player and the
// load's own step already collects what it can; the other two are 2.5 m off and need the pick
// command.
TEST_F(WeaponsTest, PickupsAreTakenByWalkingOverOrPickingInReach) {
    kit::Pickup *ammo = nullptr, *ahead = nullptr, *behind = nullptr, *pack = nullptr;
    load([&](engine::Scene& s, engine::GameObject&) {
        auto pickup = [&](const char* name, glm::vec3 at, kit::Pickup::Kind kind, int amount) {
            engine::GameObject& o = s.create(name);
            o.transform.set_local_position(at);
            auto& pk = o.add<kit::Pickup>();
            pk.kind = kind;
            pk.amount = amount;
            return &pk;
        };
        // An amount of 0 asks for a full magazine of the weapon in hand, 30 rounds for the rifle.
        ammo = pickup("Ammo", {0.5f, 0.2f, 0}, kit::Pickup::Kind::ammo, 0);
        pack = pickup("Pack", {-0.5f, 0.2f, 0}, kit::Pickup::Kind::health, 50);
        ahead = pickup("Ahead", {0, 1.0f, -2.5f}, kit::Pickup::Kind::ammo, 7);
        behind = pickup("Behind", {0, 1.0f, 2.5f}, kit::Pickup::Kind::ammo, 7);
    });
    // Walked over: a magazine's worth for the gun in hand; the pack waits for a hurt player.
    EXPECT_FALSE(ammo->game_object().active_self());
    EXPECT_EQ(rifle().reserve, 40 + 30);
    EXPECT_TRUE(pack->game_object().active_self());
    auto* health = p.player->get<kit::PlayerHealth>();
    // At 70 hit points the pack of 50 is wanted at last, and the sum of 120 is cut to 100.
    health->apply_damage(30.0f);
    p.t.step();
    EXPECT_FALSE(pack->game_object().active_self());
    EXPECT_FLOAT_EQ(health->hit_points, 100.0f);  // never past the full bar

    // Both remaining pickups are equally far away, so it is the direction the player faces that
    // decides.
    p.press(&kit::PlayerCommand::pick);
    EXPECT_FALSE(ahead->game_object().active_self());
    EXPECT_TRUE(behind->game_object().active_self());
    EXPECT_EQ(rifle().reserve, 70 + 7);
}

// Two games side by side (two worlds): a shot in one is not heard in the other, and each player
// meets only the pickups of its own scene. The next scene of a world starts quiet, with none.
TEST_F(WeaponsTest, GunfireAndPickupsBelongToTheSceneThatHoldsThem) {
    auto lay = [](engine::Scene& s) {
        engine::GameObject& o = s.create("Ammo");
        o.transform.set_local_position({3, 0.2f, -5});  // off the player's way
        return &o.add<kit::Pickup>();
    };
    kit::Pickup *mine = nullptr, *theirs = nullptr;
    load([&](engine::Scene& s, engine::GameObject&) { mine = lay(s); });
    PlayerScene other;
    other.load([&](engine::Scene& s, engine::GameObject&) { theirs = lay(s); });
    other.t.step();

    p.press(&kit::PlayerCommand::fire);
    EXPECT_TRUE(kit::PlayerWeapon::weapon_fired(p.t.scene()));
    EXPECT_FALSE(kit::PlayerWeapon::weapon_fired(other.t.scene()));
    EXPECT_EQ(kit::Pickup::active(p.t.scene()), std::vector<kit::Pickup*>{mine});
    EXPECT_EQ(kit::Pickup::active(other.t.scene()), std::vector<kit::Pickup*>{theirs});

    p.t.load("Next", [](engine::Scene&) {});  // within the flag's half second
    // Too little time has passed for the flag to run out by itself, so its being down shows that
    // it belonged to the old scene.
    EXPECT_FALSE(kit::PlayerWeapon::weapon_fired(p.t.scene()));
    EXPECT_TRUE(kit::Pickup::active(p.t.scene()).empty());
    EXPECT_EQ(kit::Pickup::active(other.t.scene()), std::vector<kit::Pickup*>{theirs});
}

}  // namespace

namespace {

// Steps until `done` holds or `seconds` of game time pass; true when it held.
template <class F>
bool step_until(testing_support::TestWorld& t, F done, double seconds) {
    // The limit is in game time, so it does not depend on how long the machine takes over a step.
    const double end = t.world.time().time() + seconds;
    while (t.world.time().time() < end) {
        if (done()) return true;
        t.step();
    }
    // Asked once more after the last step, so a condition that comes true just at the limit still
    // counts. Since done runs before every step, callers also use it to sample a value, returning
    // false to use up the whole time.
    return done();
}

TEST_F(WeaponsTest, TheBarrelMeetsTheCrosshairAndTheGunIsDrawnOverTheWorld) {
    load();
    auto* view = p.player->get_in_children<kit::ViewModel>();
    ASSERT_NE(view, nullptr);
    p.t.step();
    // The barrel's line crosses the view's centre line (x = y = 0) at the aim distance.
    const glm::vec3 m = view->muzzle(), d = view->barrel_direction();
    // Solves m.z + d.z * t = -aim_distance for t, as the view looks along -z. With the muzzle at z
    // = -0.5, a direction of -1 and an aim distance of 20, t is 19.5. It must be positive, or the
    // lines would meet behind the muzzle.
    const float t = (-view->aim_distance - m.z) / d.z;
    const glm::vec3 at = m + d * t;
    EXPECT_NEAR(at.x, 0.0f, 0.02f);
    EXPECT_NEAR(at.y, 0.0f, 0.02f);
    EXPECT_GT(t, 0.0f);

    // The eye's camera leaves the gun out; the weapon camera shows only it, after the world,
    // clearing depth but not colour, so nothing in the world can cover it.
    const auto* eye = p.player->find_child("Main Camera")->get<engine::Camera>();
    const auto* gun = p.player->find_child("WeaponCamera")->get<engine::Camera>();
    ASSERT_NE(gun, nullptr);
    const std::uint32_t bit = engine::layer_bit(kit::kViewModelLayer);
    EXPECT_EQ(eye->culling_mask & bit, 0u);
    EXPECT_EQ(gun->culling_mask, bit);
    EXPECT_GT(gun->depth, eye->depth);
    EXPECT_FALSE(gun->clear_colour_buffer);
    for (const char* part : {"WeaponBody", "WeaponBarrel", "MuzzleFlash"})
        EXPECT_EQ(p.player->find_child(part)->layer, kit::kViewModelLayer) << part;
}

// The kick is kept apart from the aim: kick_pitch rises and decays while the controller's own
// pitch stays exactly zero.
TEST_F(WeaponsTest, AShotKicksTheViewUpAndItSettlesBack) {
    load();
    const float kick = rifle().stats.recoil;
    ASSERT_GT(kick, 0.0f);
    p.press(&kit::PlayerCommand::fire);
    // The tolerance leaves room for the part of the kick that has already settled by the time it
    // is read.
    EXPECT_NEAR(p.controller->kick_pitch(), kick, kick * 0.3f);
    EXPECT_EQ(p.controller->state().pitch, 0.0f);  // the aim itself is not moved for good
    // Held fire climbs, but never past the cap.
    p.cmd.fire = true;
    float highest = 0.0f;
    // The condition never holds, so this samples the kick on each step for two full seconds. That
    // is about 20 rounds, fewer than the magazine holds, so no reload interrupts the climb.
    step_until(
        p.t,
        [&] {
            highest = std::max(highest, p.controller->kick_pitch());
            return false;
        },
        2.0);
    p.cmd.fire = false;
    EXPECT_GT(highest, kick * 1.3f);
    EXPECT_LE(highest, p.controller->max_kick);
    EXPECT_TRUE(step_until(
        p.t, [&] { return p.controller->kick_pitch() == 0.0f; }, 3.0));
}

TEST_F(WeaponsTest, AReloadDipsTheGunWithAProgressMarkAndAnEmptyGunAsksForIt) {
    load();
    auto* view = p.player->get_in_children<kit::ViewModel>();
    auto* readout = p.player->get<kit::WeaponReadout>();
    ASSERT_NE(readout, nullptr);
    rifle().magazine = 0;
    rifle().reserve = 0;
    p.t.step();
    EXPECT_EQ(readout->hint(), "NO AMMO");
    // A negative progress means that no reload is running, which is not the same as one that has
    // just begun at 0.
    EXPECT_LT(p.weapons->reload_progress(), 0.0f);
    p.press(&kit::PlayerCommand::fire);
    EXPECT_GE(p.weapons->empty_click_at(), 0.0);

    rifle().reserve = 30;
    p.t.step();  // an empty magazine with rounds behind reloads by itself
    ASSERT_TRUE(p.weapons->reloading());
    EXPECT_TRUE(readout->hint().empty());
    // Starting last at -1 keeps the first real reading from counting as a fall. Negative readings
    // are skipped below, so the drop back to "not reloading" at the end does not count as one
    // either.
    float last = -1.0f, deepest = 0.0f;
    bool rising = true;
    step_until(
        p.t,
        [&] {
            if (const float now = p.weapons->reload_progress(); now >= 0.0f) {
                if (now < last) rising = false;
                last = now;
            }
            deepest = std::max(deepest, view->reload_dip());
            return !p.weapons->reloading();
        },
        5.0);
    EXPECT_TRUE(rising);
    EXPECT_GT(last, 0.9f);
    EXPECT_GT(deepest, 0.05f);
    // One more step lets the view model follow the finished reload; the gun must then be back
    // exactly in place, with no dip left over.
    p.t.step();
    EXPECT_EQ(view->reload_dip(), 0.0f);
    EXPECT_EQ(rifle().magazine, 30);
    EXPECT_TRUE(readout->hint().empty());
}

TEST_F(WeaponsTest, TheNameShowsOnEachSwitchAndFades) {
    load();
    auto* readout = p.player->get<kit::WeaponReadout>();
    // The name also shows for the weapon taken at the start, so that showing has to run out first;
    // otherwise the switch could not be told from it.
    p.t.step_seconds(readout->name_time + readout->fade_time + 0.1);
    EXPECT_EQ(readout->name_alpha(), 0.0f);
    p.press(&kit::PlayerCommand::switch_weapon);
    EXPECT_EQ(readout->name(), "M9 Sidearm");
    EXPECT_EQ(readout->name_alpha(), 1.0f);
    // Lands halfway through the fade, so the name must be partly visible. A whole fade_time more
    // is then sure to pass its end.
    p.t.step_seconds(readout->name_time + readout->fade_time * 0.5);
    EXPECT_GT(readout->name_alpha(), 0.0f);
    EXPECT_LT(readout->name_alpha(), 1.0f);
    p.t.step_seconds(readout->fade_time);
    EXPECT_EQ(readout->name_alpha(), 0.0f);
}

}  // namespace
