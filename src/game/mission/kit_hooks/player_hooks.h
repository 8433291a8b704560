// What the game adds to the kit's player: its health reaches the mission's health bar, its
// weapons come from the stored loadout, and the grenades it throws leave the stored count.
#pragma once

namespace engine {
class GameObject;
class Prefs;
}  // namespace engine

namespace kit {
class HealthReadout;
class WeaponList;
}  // namespace kit

namespace game {

// The health read-out showed a new value: the health bar follows it as hit points / 100, unless
// the read-out hides a value below 0 (then the bar keeps what it had).
void OnPlayerHealthShown(const kit::HealthReadout& readout, float value);

// The stored loadout into the weapon list, before it puts a weapon in hand: the extra weapon
// while "Gun" is 0, every owned store weapon, the equipped one first, and the grenades with
// "GrenadeEquip" of them once they are owned.
void SetUpWeapons(kit::WeaponList& weapons, engine::Prefs& prefs);

// The ammunition read-out showed new counts: for a weapon that is not reloaded (the grenades),
// the count left goes back to "GrenadeEquip".
void OnAmmoShown(engine::Prefs& prefs, int magazine, int reserve, bool magazine_display);

// Installs the three on a player made by kit::build_player (before the scene starts).
void install_player_hooks(engine::GameObject& player);

}  // namespace game
