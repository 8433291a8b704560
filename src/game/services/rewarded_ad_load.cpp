/*
 * Shows rewarded videos through the world's ad network and turns a finished one into the
 * completion signal of the request that asked for it. A request stores its number in Id and starts
 * the video; the network later reports to the listener, which passes the result to OnAdFinished,
 * and there Id picks the signal. Id is thus the one link between request and reward, and it holds
 * a single request at a time. The network is looked up at each use, so the other methods cope with
 * there being none.
 */
#include "game/services/rewarded_ad_load.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "game/services/ads_script.h"
#include "platform/ad_network.h"

namespace game {

// The network's reports reach the component through this; only "finished" does anything.
class RewardedAdLoad::NetworkListener final : public platform::AdListener {
public:
    // The owner is held by raw pointer, which is why on_destroy takes the listener off the network
    // before letting it go.
    explicit NetworkListener(RewardedAdLoad& owner) : owner_(&owner) {}
    void on_ad_finished(const std::string& /*placement*/, platform::AdShowResult result) override {
        // Any placement of the network is dispatched: the name is not looked at.
        owner_->OnAdFinished(result);
    }

private:
    RewardedAdLoad* owner_;
};

RewardedAdLoad* RewardedAdLoad::current(engine::World& world) {
    return world.services().find<RewardedAdLoad>();
}

// True means that a show was asked for, not that the video was watched: the reward comes later,
// through the completion signal.
bool RewardedAdLoad::RequestIfReady(engine::World& world, std::int32_t request) {
    RewardedAdLoad* ads = current(world);
    if (!ads || !ads->RewardedReady()) return false;
    ads->ShowRewardedVideo(request);
    return true;
}

platform::AdNetwork* RewardedAdLoad::network() const {
    return world().services().find<platform::AdNetwork>();
}

void RewardedAdLoad::awake() {
    if (!ads) ads = game_object().get<AdsScript>();
    platform::AdNetwork* net = network();
    if (!net) {
        engine::log::warning("Ads: [no network] no ad network in the overlay; no rewarded videos");
        return;
    }
    // The listener is registered before initialize, so a report made during start-up already finds
    // it. It is registered even when no AdsScript is found.
    listener_ = std::make_shared<NetworkListener>(*this);
    net->add_listener(listener_.get());
    if (!ads) {
        engine::log::warning(
            "Ads: [no settings] no AdsScript beside the rewarded videos; the "
            "network is not initialised");
        return;
    }
    net->initialize(ads->gameId(), ads->isTest);
}

void RewardedAdLoad::on_destroy() {
    if (listener_)
        if (platform::AdNetwork* net = network()) net->remove_listener(listener_.get());
    listener_.reset();
    // The service entry is cleared only while it still names this component, so one installed in
    // its place stays.
    if (current(world()) == this) world().services().set<RewardedAdLoad>(nullptr);
}

void RewardedAdLoad::ShowRewardedVideo(std::int32_t a) {
    engine::log::info("in ad show");
    // Id is set before show, so even a report arriving from inside that call is matched to the new
    // request.
    Id = a;
    if (RewardedReady()) {
        network()->show(myPlacementId);
    } else {
        engine::log::info("Rewarded video is not ready at the moment! Please try again later!");
    }
}

bool RewardedAdLoad::RewardedReady() const {
    platform::AdNetwork* net = network();
    return net && net->is_ready(myPlacementId);
}

bool RewardedAdLoad::CheckOrvexRewardedAd() const {
    return RewardedReady();
}

// Leaves Id alone, so a finished video raises the signal of the last numbered request, or signal 1
// while Id is still 0.
void RewardedAdLoad::ShowOrvexRewardedAd() {
    if (platform::AdNetwork* net = network()) {
        net->show(myPlacementId);
    } else {
        engine::log::warning("Ads: [no network] no ad network in the overlay; nothing shown");
    }
}

void RewardedAdLoad::OnAdFinished(platform::AdShowResult result) {
    switch (result) {
        case platform::AdShowResult::failed:
            engine::log::warning("The ad did not finish due to an error.");
            return;
        case platform::AdShowResult::skipped:
            return;
        case platform::AdShowResult::finished:
            break;
    }
    // Id is read afresh before each test: a callback may ask for another video meanwhile.
    if (Id == 0) {
        engine::log::info("in ad show2");
        if (onRewardedVideoAdCompletedEvent.has_callbacks()) {
            engine::log::info("in ad show3");
            onRewardedVideoAdCompletedEvent.raise();
        }
    }
    if (Id == 1) {
        engine::log::info("in ad show2");
        if (onRewardedVideoAdCompletedEvent.has_callbacks()) {
            engine::log::info("in ad show3");
            onRewardedVideoAdCompletedEvent.raise();
        }
    }
    if (Id == 2 && onRewardedVideoAdCompletedEvent2.has_callbacks())
        onRewardedVideoAdCompletedEvent2.raise();
    if (Id == 3 && onRewardedVideoAdCompletedEvent3.has_callbacks())
        onRewardedVideoAdCompletedEvent3.raise();
    if (Id == 4 && onRewardedVideoAdCompletedEvent4.has_callbacks())
        onRewardedVideoAdCompletedEvent4.raise();
    if (Id == 5 && onRewardedVideoAdCompletedEvent5.has_callbacks())
        onRewardedVideoAdCompletedEvent5.raise();
}

}  // namespace game
