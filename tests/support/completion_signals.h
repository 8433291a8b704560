// The five rewarded-video completion signals in their order: signal n is kCompletionSignals[n-1].
#pragma once

#include "game/services/rewarded_ad_load.h"

namespace testing_support {

inline game::CompletionSignal* const kCompletionSignals[] = {
    &game::RewardedAdLoad::onRewardedVideoAdCompletedEvent,
    &game::RewardedAdLoad::onRewardedVideoAdCompletedEvent2,
    &game::RewardedAdLoad::onRewardedVideoAdCompletedEvent3,
    &game::RewardedAdLoad::onRewardedVideoAdCompletedEvent4,
    &game::RewardedAdLoad::onRewardedVideoAdCompletedEvent5};

}  // namespace testing_support
