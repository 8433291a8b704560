#include "game/mission/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/world.h"
#include "game/services/custom_analytics.h"
#include "game/state/keys.h"

namespace game {

std::string play_time_text(float seconds) {
    // Whole seconds, truncated; anything that is not a real play time (NaN, below zero, beyond
    // any lifetime) is clamped so the text stays well-formed.
    constexpr double kMaxSeconds = 1e15;
    double s = std::isnan(seconds) ? 0.0 : std::clamp(double(seconds), 0.0, kMaxSeconds);
    const auto t = static_cast<std::int64_t>(s);
    const std::int64_t secs = t % 60;
    return fmt::format("0{}{}{}", t / 60, secs <= 9 ? ":0" : ":", secs);
}

void Timer::on_enable() {
    gameplaytime = get(world().prefs(), keys::TimerValue);
    if (!std::isfinite(gameplaytime) || gameplaytime < 0.0f) {
        engine::log::warning("Play time: [load] stored {} is {}, not a play time; counting from 0",
                             keys::TimerValue.name, gameplaytime);
        gameplaytime = 0.0f;
    }
    strtime = "";
}

void Timer::update() {
    gameplaytime += world().time().delta_time();
    strtime = play_time_text(gameplaytime);
    // Back and Home are separate reports: a frame with both saves and reports twice.
    const engine::Input& input = world().input();
    if (input.key_down(engine::Key::back)) save_and_report();
    if (input.key_down(engine::Key::home)) save_and_report();
}

void Timer::save_and_report() {
    set(world().prefs(), keys::TimerValue, gameplaytime);
    CustomAnalytics::logDesignEvent(world(), "Game Playing Time: " + strtime);
}

}  // namespace game
