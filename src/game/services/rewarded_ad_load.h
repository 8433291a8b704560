// The game's side of the rewarded-video network: shows a video for a numbered request and turns
// the network's "finished" report into one of five completion signals. A screen subscribes its
// grant handler while it is enabled and unsubscribes when disabled.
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

// The game's rewarded videos: the request id each screen passes, and what a finished one grants.
// The id picks the completion signal: 1 raises signal 1, 2 to 5 their own.
namespace rewarded_video {
inline constexpr std::int32_t kCoins = 1;        // kCoinsGrant coins, menu or store
inline constexpr std::int32_t kStoreItem = 2;    // the store item pressed last
inline constexpr std::int32_t kMoreHealth = 3;   // kHealthGrant hit points, in a mission
inline constexpr std::int32_t kMoreTime = 4;     // kTimeGrant seconds more allowance, in a mission
inline constexpr std::int32_t kDoubleCoins = 5;  // the mission's total paid a second time
inline constexpr std::int32_t kCoinsGrant = 500;
inline constexpr float kHealthGrant = 50.0f;
inline constexpr float kTimeGrant = 40.0f;  // worth 20 more time bonus on completion
}  // namespace rewarded_video

class RewardedAdLoad : public engine::Component {
public:
    static inline CompletionSignal onRewardedVideoAdCompletedEvent;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent2;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent3;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent4;
    static inline CompletionSignal onRewardedVideoAdCompletedEvent5;

    // The one of `world` for the whole run (in its overlay, installed in its services); null
    // before it is made.
    static RewardedAdLoad* current(engine::World& world);
    // Asks `world`'s service for video `request` when one is ready; false when not (the screen
    // says so its own way).
    static bool RequestIfReady(engine::World& world, std::int32_t request);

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
