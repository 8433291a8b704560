// The rewarded-video services of the whole run: the ad network, AdsScript and RewardedAdLoad,
// placed in the world's overlay so they outlive every scene change.
#pragma once

#include <string>

#include "game/services/ads_script.h"
#include "platform/ad_network.h"

namespace engine {
class World;
}

namespace content {

struct AdServicesSettings {
    std::string built_in_game_id = game::kBuiltInGameId;  // to "OrvexId" on a first start
    bool test_mode = false;                               // AdsScript.isTest (ZB_ADS_TEST=1)
    platform::AdNetworkSettings network;      // load, video and skip times; failure switches
    std::string placement = "rewardedVideo";  // RewardedAdLoad.myPlacementId

    // The defaults with whatever the ZB_ADS_* variables set.
    static AdServicesSettings from_environment();
};

// Call once, after the save store is open and before the first scene loads; a second call
// adds nothing. The network is made here unless the world's services already hold one; both it
// and the RewardedAdLoad are installed in the world's services.
void install_ad_services(engine::World& world, const AdServicesSettings& settings =
                                                   AdServicesSettings::from_environment());

}  // namespace content
