/*
 * Runs the mission's rewarded offers from the moment they are due to the grant. update watches the
 * mission and opens an offer, the panel's buttons lead to RequestVideo, and a completion signal
 * brings the reward back to the controller. Play is frozen through the world's time scale, which
 * RequestVideo saves and either VideoOver or CloseVideoNotAvailable restores. waitingForVideo_
 * marks the time between a shown video and its end, so that the scale is restored only once.
 */
#include "game/mission/mission_rewards.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "game/mission/game_controller.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/names.h"
#include "kit/player_health.h"
#include "platform/ad_network.h"

namespace game {

namespace {
// Reads the object's own active flag, not its parents'; a null object counts as down.
bool up(const engine::GameObject* o) {
    return o && o->active_self();
}
}  // namespace

void MissionRewards::on_enable() {
    // A second enable without a disable would otherwise subscribe twice and grant each reward
    // twice.
    if (subscribed_) return;
    subscribed_ = true;
    health_ = RewardedAdLoad::onRewardedVideoAdCompletedEvent3.subscribe([this] {
        // The time scale comes back before the grant, so whatever the controller does to it in the
        // grant is not overwritten.
        VideoOver();
        if (controller) controller->MoreHealthReward(true, "");
    });
    time_ = RewardedAdLoad::onRewardedVideoAdCompletedEvent4.subscribe([this] {
        VideoOver();
        if (controller) controller->MoreTimeReward(true, "");
    });
    coins_ = RewardedAdLoad::onRewardedVideoAdCompletedEvent5.subscribe([this] {
        VideoOver();
        if (!controller) return;
        controller->DoubleCoinsReward(true, "");
        // Set on completion, not on request, so a skipped video leaves the button usable for
        // another try.
        doubled_ = true;  // once a mission: the button goes grey
        if (doubleCoinsButton) doubleCoinsButton->interactable = false;
    });
}

void MissionRewards::on_disable() {
    if (!subscribed_) return;
    subscribed_ = false;
    // The callbacks capture this object and the signals are process-wide, so they must be gone
    // before the object is.
    RewardedAdLoad::onRewardedVideoAdCompletedEvent3.unsubscribe(health_);
    RewardedAdLoad::onRewardedVideoAdCompletedEvent4.unsubscribe(time_);
    RewardedAdLoad::onRewardedVideoAdCompletedEvent5.unsubscribe(coins_);
}

bool MissionRewards::DialogUp() const {
    return notAvailableUp_ || (controller && (up(controller->HealthRewardedPanel) ||
                                              up(controller->TimeRewardedPanel)));
}

void MissionRewards::update() {
    if (waitingForVideo_) {
        // A skipped or failed video raises no signal: the closed player is the only sign.
        auto* net = world().services().find<platform::AdNetwork>();
        // After a completed video the signal has already cleared the flag, and this poll does
        // nothing more.
        if (!net || !net->is_showing()) VideoOver();
    }
    if (!controller) return;
    Game_Controller& gc = *controller;

    const bool objective_up = up(gc.ObjectivePanel);
    // Only the change from up to down counts, so a panel that was never shown triggers no offer.
    if (objectiveWasUp_ && !objective_up) OfferTime();
    objectiveWasUp_ = objective_up;

    // Worked out after OfferTime, so a time offer opened in this same update already blocks the
    // health offer.
    const bool playing = !gc.gameOver && !gc.missionComplete && !gc.pause && up(gc.GamePlayPanel) &&
                         !DialogUp() && !waitingForVideo_ && world().time().time_scale > 0.0f;
    if (!healthOffered_ && playing && gc.player_health()) {
        const float hp = gc.player_health()->hit_points;
        // The lower bound keeps the offer from appearing once the hit points are down to the
        // game-over mark.
        if (hp < healthOfferBelow && hp > Game_Controller::kGameOverHitPoints) OfferHealth();
    }
    if (up(healthOfferButton)) {
        healthButtonAge_ += world().time().delta_time();
        // The age grows by scaled time, so a pause does not use up the button's seconds.
        if (healthButtonAge_ >= healthOfferSeconds || gc.gameOver || gc.missionComplete) {
            healthOfferButton->set_active(false);
        } else {
            // A slow pulse draws the eye without covering the fight.
            if (auto* e = healthOfferButton->get<engine::UIElement>())
                e->alpha = 0.7f + 0.3f * std::cos(healthButtonAge_ * 6.0f);
            if (playing && world().input().key_down(engine::Key::enter)) OpenHealthOffer();
        }
    }
}

void MissionRewards::late_update() {
    // Done after the updates, so the shade matches dialogs opened or closed during them.
    if (offerShade) offerShade->set_active(DialogUp());
}

void MissionRewards::OfferHealth() {
    // Spent when the offer appears, not when it is answered: a button left to time out does not
    // return this mission.
    healthOffered_ = true;
    if (!healthOfferButton) {  // no HUD button: the offer itself
        if (controller->HealthRewardedPanel) controller->HealthRewardedPanel->set_active(true);
        world().time().time_scale = 0.0f;
        return;
    }
    healthButtonAge_ = 0.0f;
    healthOfferButton->set_active(true);
}

void MissionRewards::OpenHealthOffer() {
    if (healthOfferButton) healthOfferButton->set_active(false);
    // The mission may have ended while the button was up; then the button just goes away and time
    // is left running.
    if (!controller || !controller->HealthRewardedPanel || controller->gameOver ||
        controller->missionComplete)
        return;
    controller->ButtonClick();
    controller->HealthRewardedPanel->set_active(true);
    world().time().time_scale = 0.0f;
}

void MissionRewards::OfferTime() {
    Game_Controller& gc = *controller;
    // These exits leave timeOffered_ false, so an objective panel dismissed later can still bring
    // the offer.
    if (timeOffered_ || !gc.TimeRewardedPanel || gc.levelno < timeOfferFromLevel || gc.gameOver ||
        gc.missionComplete)
        return;
    timeOffered_ = true;
    gc.TimeRewardedPanel->set_active(true);
    world().time().time_scale = 0.0f;
}

void MissionRewards::WatchVideoHealth() {
    if (!controller) return;
    controller->ButtonClick();
    // The controller handles the press first, so RequestVideo saves the time scale as the
    // controller leaves it.
    controller->WatchVideoHealth();
    RequestVideo(rewarded_video::kMoreHealth);
}

void MissionRewards::WatchVideoTime() {
    if (!controller) return;
    controller->ButtonClick();
    controller->WatchVideoTime();
    RequestVideo(rewarded_video::kMoreTime);
}

void MissionRewards::DoubleCoins() {
    if (!controller || doubled_) return;
    // Unlike the panel's other buttons, asking for the doubled coins makes no click.
    controller->BtnController(names::DoubleCoins);
    RequestVideo(rewarded_video::kDoubleCoins);
}

void MissionRewards::NoThanks() {
    if (!controller) return;
    controller->ButtonClick();
    controller->VideoNotWatch();
}

void MissionRewards::RequestVideo(std::int32_t request_id) {
    if (waitingForVideo_) return;  // the player cannot press through the video anyway
    // Saved before freezing; the other way round, play would come back at scale 0.
    resumeScale_ = world().time().time_scale;
    world().time().time_scale = 0.0f;  // nothing moves in the mission behind the video
    RewardedAdLoad* ads = RewardedAdLoad::current(world());
    if (ads && ads->RewardedReady()) {
        // Raised before the call, so a completion signalled from inside ShowRewardedVideo would
        // still find it set and restore the scale.
        waitingForVideo_ = true;
        ads->ShowRewardedVideo(request_id);
        return;
    }
    if (!ads)
        engine::log::warning("Mission: [rewards] no rewarded-video service; offer {} not shown",
                             request_id);
    // From here CloseVideoNotAvailable, not VideoOver, ends the freeze, as waitingForVideo_ stays
    // false.
    notAvailableUp_ = true;
    if (videoNotAvailablePanel) videoNotAvailablePanel->set_active(true);
    if (offerShade) offerShade->set_active(true);
}

void MissionRewards::CloseVideoNotAvailable() {
    // A repeated press must not put an old time scale back over the current one.
    if (!notAvailableUp_) return;
    if (controller) controller->ButtonClick();
    notAvailableUp_ = false;
    if (videoNotAvailablePanel) videoNotAvailablePanel->set_active(false);
    world().time().time_scale = resumeScale_;
}

void MissionRewards::VideoOver() {
    // Both the completion signals and the poll in update come here; whichever is first restores
    // the scale.
    if (!waitingForVideo_) return;
    waitingForVideo_ = false;
    world().time().time_scale = resumeScale_;
}

}  // namespace game
