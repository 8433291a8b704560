#include "game/services/ads_script.h"

#include "engine/log.h"
#include "engine/world.h"
#include "game/state/keys.h"

namespace game {

const std::string& AdsScript::gameId() {
    LoadIds();
    return gameId_;
}

void AdsScript::LoadIds() {
    if (loaded_) return;
    loaded_ = true;
    engine::Prefs& prefs = world().prefs();
    if (get(prefs, keys::start) == 0) {
        set(prefs, keys::OrvexId, builtInGameId);
        set(prefs, keys::start, 1);
    }
    gameId_ = get(prefs, keys::OrvexId);
    if (gameId_.empty()) {
        // Remote settings without the id store an empty one; without an id no video would ever
        // load, so this run uses the built-in one and the store keeps what it holds.
        engine::log::warning(
            "Ads: [game id] \"OrvexId\" is empty in the store; using the built-in id {} this run",
            builtInGameId);
        gameId_ = builtInGameId;
    }
}

}  // namespace game
