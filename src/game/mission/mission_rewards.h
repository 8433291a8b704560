// The mission's rewarded continues: when to offer extra health and extra time, which video each
// offer asks for, and the grants of completed videos (see rewarded_video in rewarded_ad_load.h).
// One per mission scene, beside the Game_Controller; it listens only while it is enabled.
//
// Offers: extra health once a mission, when the player's hit points first fall below
// `healthOfferBelow` during play: a pulsing button on the HUD for `healthOfferSeconds` of play,
// which the fight goes on under; tapping it (or Enter on a desktop) opens the offer. Extra time
// once a mission, when the objective is dismissed on a level of `timeOfferFromLevel` or more.
// An open offer freezes play until it is answered. While a
// video plays the mission stays frozen and the time scale comes back as it was when the video
// was asked for; with no video ready, `videoNotAvailablePanel` says so until the player closes it.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "game/services/completion_signal.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace game {

class Game_Controller;

class MissionRewards : public engine::Component {
public:
    Game_Controller* controller = nullptr;
    float healthOfferBelow = 30.0f;   // hit points under which extra health is offered
    float healthOfferSeconds = 5.0f;  // game time the HUD's offer button stays up
    engine::GameObject* healthOfferButton = nullptr;  // on the HUD; opens the health offer
    std::int32_t timeOfferFromLevel = 4;
    engine::GameObject* videoNotAvailablePanel = nullptr;
    engine::GameObject* offerShade = nullptr;  // blocks the HUD while a dialog is up
    engine::Button* doubleCoinsButton = nullptr;

    // The offer buttons.
    void WatchVideoHealth();  // the extra-health video
    void WatchVideoTime();    // the extra-time video
    void DoubleCoins();       // the double-coins video
    void NoThanks();          // declines either offer
    void OpenHealthOffer();   // the HUD's offer button: the offer itself, play frozen
    void CloseVideoNotAvailable();

    bool healthOffered() const { return healthOffered_; }
    bool timeOffered() const { return timeOffered_; }
    bool waitingForVideo() const { return waitingForVideo_; }

    void on_enable() override;    // grants on
    void on_disable() override;   // grants off
    void update() override;       // runs at time scale 0 too
    void late_update() override;  // the shade follows the dialogs

private:
    void RequestVideo(std::int32_t request_id);
    void VideoOver();  // the video closed, however it ended: play goes on as it was
    void OfferHealth();
    void OfferTime();
    bool DialogUp() const;

    CompletionSignal::Token health_ = 0, time_ = 0, coins_ = 0;
    bool subscribed_ = false;
    bool healthOffered_ = false;
    float healthButtonAge_ = 0.0f;  // game seconds the HUD's offer button has been up
    bool timeOffered_ = false;
    bool objectiveWasUp_ = false;
    bool waitingForVideo_ = false;  // asked for a video that has not closed yet
    bool doubled_ = false;          // double coins granted this mission
    float resumeScale_ = 1.0f;      // time scale to go back to after a video or the dialog
    bool notAvailableUp_ = false;
};

}  // namespace game
