/*
 * Reads the ad settings from the environment and builds the ad objects in the world's overlay. The
 * components find each other through the pointers and service entries set here, so these are in
 * place before the ads object is switched on.
 */
#include "content/ad_services.h"

#include <cstdlib>
#include <string_view>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/services/ads_script.h"
#include "game/services/rewarded_ad_load.h"

namespace content {

AdServicesSettings AdServicesSettings::from_environment() {
    AdServicesSettings s;
    s.network = platform::AdNetworkSettings::from_environment();
    if (const char* raw = std::getenv("ZB_ADS_TEST")) {
        std::string_view v = raw;
        // Only an exact "0" or "1" changes the mode; other text, even an empty value, is logged
        // and leaves the default.
        if (v == "1" || v == "0")
            s.test_mode = v == "1";
        else
            engine::log::warning("Ads: [settings] ZB_ADS_TEST=\"{}\" is not 0 or 1; keeping {}",
                                 raw, s.test_mode ? 1 : 0);
    }
    return s;
}

void install_ad_services(engine::World& world, const AdServicesSettings& settings) {
    engine::Scene& overlay = world.overlay();
    engine::Services& services = world.services();
    // The entry registered near the end marks the work as done, so a repeat call leaves here and
    // its settings are ignored.
    if (services.find<game::RewardedAdLoad>()) return;
    if (!services.find<platform::AdNetwork>())
        services.set<platform::AdNetwork>(
            &overlay.create("AdNetwork").add<platform::AdNetwork>(settings.network));

    // Built switched off and woken together, so AdsScript has read the stored id before
    // RewardedAdLoad initialises the network with it.
    engine::GameObject& o = overlay.create("RewardedAds");
    o.set_active(false);
    auto& ads = o.add<game::AdsScript>();
    ads.builtInGameId = settings.built_in_game_id;
    ads.isTest = settings.test_mode;
    auto& rewarded = o.add<game::RewardedAdLoad>();
    rewarded.ads = &ads;
    rewarded.myPlacementId = settings.placement;
    services.set<game::RewardedAdLoad>(&rewarded);
    o.set_active(true);
}

}  // namespace content
