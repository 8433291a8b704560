// The game's side of the rewarded-video network: shows a video for a numbered request and turns
// the network's "finished" report into one of five completion signals.
//
// Request ids of the game (the screens pass these):
//   1  coins +500, from the main menu or the loadout store      -> signal 1
//   2  the store item pressed last                              -> signal 2
//   3  extra health in a mission                                -> signal 3
//   4  extra time in a mission                                  -> signal 4
//   5  double coins on the mission-complete panel               -> signal 5
// A screen subscribes its grant handler while it is enabled and unsubscribes when disabled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/component.h"
#include "game/services/completion_signal.h"

namespace platform {
class AdNetwork;
enum class AdShowResult;
}  // namespace platform

namespace game {

class AdsScript;

class RewardedAdLoad : public engine::Component {
public:
    static inline CompletionSignal onRewardedVideoAdCompletedEvent;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent2;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent3;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent4;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent5;

    // The one that lives for the whole run (in the world's overlay); null before it is made.
    static RewardedAdLoad* current();

    AdsScript* ads = nullptr;
    std::string myPlacementId = "rewardedVideo";
    std::int32_t Id = 0;

    void ShowRewardedVideo(std::int32_t a);
    bool RewardedReady() const;
    bool CheckOrvexRewardedAd() const;
    void ShowOrvexRewardedAd();

    void awake() override;       // listener on, then initialise the network
    void on_destroy() override;  // listener off

private:
    class NetworkListener;
    platform::AdNetwork* network() const;  // looked up each time: the overlay owns it
    void OnAdFinished(platform::AdShowResult result);

    std::shared_ptr<NetworkListener> listener_;
};

}  // namespace game
