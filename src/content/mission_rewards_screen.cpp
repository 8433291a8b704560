#include "content/mission_rewards_screen.h"

#include <functional>
#include <string>

#include <fmt/format.h>

#include "content/ui_kit.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "game/frontend/back_key.h"
#include "game/mission/game_controller.h"
#include "game/mission/mission_rewards.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/names.h"

namespace content {

using namespace engine;

namespace {

constexpr int kRewardsCanvasOrder = 11;  // just above the mission screens

// Replaces what the button under `panel` did with `fn`; a button missing from the panel is one
// warning.
Button* rewire(GameObject* panel, const char* name, std::function<void()> fn) {
    GameObject* o = panel ? panel->find_child(name) : nullptr;
    Button* b = o ? o->get<Button>() : nullptr;
    if (!b) {
        log::warning("Mission: [rewards] no button \"{}\" in the scene; that offer stays unwired",
                     name);
        return nullptr;
    }
    b->on_click_handlers.clear();
    b->add_listener(std::move(fn));
    return b;
}

}  // namespace

game::MissionRewards& add_mission_rewards(Scene& s, game::Game_Controller& gc) {
    GameObject& canvas = ui::canvas(s, "MissionRewardsCanvas", kRewardsCanvasOrder);
    GameObject& shade =
        ui::panel(s, canvas, "OfferShade", Anchor::stretch, {0, 0}, {0, 0}, rgb(0, 0, 0, 120));
    shade.set_active(false);
    // Later children draw on top: the offers go above the shade.
    for (GameObject* offer : {gc.HealthRewardedPanel, gc.TimeRewardedPanel})
        if (offer) offer->set_parent(&canvas);

    GameObject& holder = s.create("MissionRewards");
    auto& rewards = holder.add<game::MissionRewards>();
    rewards.controller = &gc;
    rewards.offerShade = &shade;
    if (gc.GamePlayPanel) {
        // On the HUD, clear of the health bar and the pack button: the fight goes on under it.
        Button& offer = ui::button(
            s, *gc.GamePlayPanel, "HealthOfferButton",
            fmt::format("+{} HP", int(game::rewarded_video::kHealthGrant)), Anchor::top_left,
            {220, 124}, {190, 80}, [&rewards] { rewards.OpenHealthOffer(); }, ui::kVideoGreen);
        ui::label_of(offer).outline = ui::kHudOutline;
        offer.game_object().set_active(false);
        rewards.healthOfferButton = &offer.game_object();
    }
    rewards.videoNotAvailablePanel = &ui::message_dialog(
        s, canvas, game::names::VideoNotAvailablePanel, "VIDEO NOT AVAILABLE",
        "No video is ready right now. Please try again later.", "VideoNotAvailableOk",
        [&rewards] { rewards.CloseVideoNotAvailable(); });

    namespace names = game::names;
    rewire(gc.HealthRewardedPanel, names::WatchVideoHealth,
           [&rewards] { rewards.WatchVideoHealth(); });
    rewire(gc.HealthRewardedPanel, names::NoThanksHealth, [&rewards] { rewards.NoThanks(); });
    rewire(gc.TimeRewardedPanel, names::WatchVideoTime, [&rewards] { rewards.WatchVideoTime(); });
    rewire(gc.TimeRewardedPanel, names::NoThanksTime, [&rewards] { rewards.NoThanks(); });
    rewards.doubleCoinsButton =
        rewire(gc.MissionCompletePanel, names::DoubleCoins, [&rewards] { rewards.DoubleCoins(); });
    // The back key answers an open offer or dialog with its "no" before it pauses the mission.
    if (auto* back = s.find_components<game::BackKey>().empty()
                         ? nullptr
                         : s.find_components<game::BackKey>().front()) {
        auto button = [&canvas](const char* name) {
            GameObject* o = canvas.find_child(name);
            return o ? o->get<Button>() : nullptr;
        };
        back->buttons.insert(back->buttons.begin(),
                             {button("VideoNotAvailableOk"), button(names::NoThanksHealth),
                              button(names::NoThanksTime)});
    }
    return rewards;
}

}  // namespace content
