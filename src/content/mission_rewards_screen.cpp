#include "content/mission_rewards_screen.h"

#include <functional>
#include <string>

#include "content/ui_kit.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "game/mission/game_controller.h"
#include "game/mission/mission_rewards.h"

namespace content {

using namespace engine;

namespace {

constexpr int kRewardsCanvasOrder = 11;  // just above the mission screens

// Replaces what the button did with `fn`; a button missing from the scene is one warning.
Button* rewire(Scene& s, const char* name, std::function<void()> fn) {
    GameObject* o = s.find_any(name);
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

    GameObject& dialog =
        ui::panel(s, canvas, "VideoNotAvailablePanel", Anchor::centre, {0, 0}, {640, 300});
    Text& title = ui::text(s, dialog, "VideoNotAvailableTitle", "VIDEO NOT AVAILABLE", Anchor::top,
                           {0, 28}, {600, 50}, 36);
    title.colour = ui::kAccent;
    title.bold = true;
    ui::text(s, dialog, "VideoNotAvailableText",
             "No video is ready right now. Please try again later.", Anchor::centre, {0, -16},
             {600, 60}, 28);
    dialog.set_active(false);

    GameObject& holder = s.create("MissionRewards");
    auto& rewards = holder.add<game::MissionRewards>();
    rewards.controller = &gc;
    rewards.offerShade = &shade;
    rewards.videoNotAvailablePanel = &dialog;
    ui::button(s, dialog, "VideoNotAvailableOk", "OK", Anchor::bottom, {0, -28}, {220, 80},
               [&rewards] { rewards.CloseVideoNotAvailable(); });

    rewire(s, "WatchVideoHealth", [&rewards] { rewards.WatchVideoHealth(); });
    rewire(s, "NoThanksHealth", [&rewards] { rewards.NoThanks(); });
    rewire(s, "WatchVideoTime", [&rewards] { rewards.WatchVideoTime(); });
    rewire(s, "NoThanksTime", [&rewards] { rewards.NoThanks(); });
    rewards.doubleCoinsButton = rewire(s, "DoubleCoins", [&rewards] { rewards.DoubleCoins(); });
    return rewards;
}

}  // namespace content
