/*
 * Connects the kit's player to the game's state through callbacks. install_player_hooks hangs them
 * on whichever components the player has and skips those it lacks; the callbacks then run when the
 * kit starts its weapon list, shows new health or ammunition, or gathers input. Stored preferences
 * are the shared state: SetUpWeapons reads the loadout from them and OnAmmoShown writes the
 * grenade count back.
 */
#include "game/mission/kit_hooks/player_hooks.h"

#include "engine/game_object.h"
#include "engine/world.h"
#include "game/mission/game_controller.h"
#include "game/mission/kit_hooks/player_settings.h"
#include "game/state/keys.h"
#include "kit/player_input.h"
#include "kit/readouts.h"
#include "kit/weapons.h"

namespace game {

void OnPlayerHealthShown(const kit::HealthReadout& readout, float value) {
    // 250 hit points give 2.5, so the result can pass 1.
    if (value >= 0.0f || readout.show_negative_values)
        Game_Controller::healthValue = value / 100.0f;  // whatever the player's full bar is
}

void SetUpWeapons(kit::WeaponList& list, engine::Prefs& prefs) {
    auto& w = list.weapons;
    // The fixed positions indexed below need a list at least this long.
    if (int(w.size()) < kit::kWeaponPositions) return;  // not the game's list: leave it be
    const int equipped = get(prefs, keys::isWeapon_Equiped);
    if (get(prefs, keys::Gun) == 0) {
        w[kit::kExtraWeaponPosition].carried = true;
        if (equipped == 0) list.first_weapon = kit::kExtraWeaponPosition;
    }
    for (int i = 0; i < 8; ++i) {
        if (prefs.get_int(keys::weapon_owned(i)) != 1) continue;
        w[kit::kFirstStoreWeaponPosition + i].carried = true;
        // Runs after the extra weapon's test, so with "Gun" at 0, equipped at 0 and store weapon 0
        // owned, the store weapon wins.
        if (equipped == i) list.first_weapon = kit::kFirstStoreWeaponPosition + i;
    }
    if (prefs.get_int(keys::weapon_owned(8)) == 1) {
        prefs.set_int(keys::health_item(0), 0);
        w[kit::kGrenadePosition].carried = true;
        w[kit::kGrenadePosition].reserve = get(prefs, keys::GrenadeEquip);
    }
}

void OnAmmoShown(engine::Prefs& prefs, int /*magazine*/, int reserve, bool magazine_display) {
    if (!magazine_display) set(prefs, keys::GrenadeEquip, reserve);
}

void install_player_hooks(engine::GameObject& player) {
    // A pointer, because the callbacks copy it and run long after this function has returned.
    engine::Prefs* prefs = &player.world().prefs();
    // Look speeds, aim assist and keys, now and whenever the player changes them.
    auto& settings = player.add<PlayerSettings>();
    settings.apply();
    // Refreshing before input is gathered lets changed keys and look speeds count for that same
    // gathering.
    if (auto* input = player.get<kit::PlayerInput>())
        input->before_gather = [&settings] { settings.refresh(); };
    if (auto* r = player.get<kit::HealthReadout>()) r->on_change = OnPlayerHealthShown;
    if (auto* list = player.get<kit::WeaponList>())
        list->on_start_up = [prefs](kit::WeaponList& l) { SetUpWeapons(l, *prefs); };
    if (auto* r = player.get<kit::AmmoReadout>())
        r->on_change = [prefs](int magazine, int reserve, bool display) {
            OnAmmoShown(*prefs, magazine, reserve, display);
        };
}

}  // namespace game
