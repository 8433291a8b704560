/*
 * Builds event names from the caller's words and passes them to the platform's analytics service,
 * with a copy in the log. The reporting functions do their work inside guarded, directly or
 * through another overload, so an exception stops there and does not reach the game.
 * getConsentValue stands apart: it reads a stored preference, keeps it in a shared value and has
 * no such guard.
 */
#include "game/services/custom_analytics.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/world.h"
#include "game/state/keys.h"
#include "platform/analytics.h"

namespace game {

namespace {

// Takes its text by value, so the caller's string stays unchanged.
std::string blanks_to_underscores(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

void send(engine::World& from, const std::string& name) {
    // Without a registered service the event is dropped silently, though the caller's log line is
    // still written.
    if (auto* service = from.services().find<platform::AnalyticsService>())
        service->log_event(name);
}

void say(const std::string& line) {
    // The line goes in as an argument, not as the format, so braces in a level name are printed as
    // they are.
    engine::log::info("{}", line);
}

// A failing backend costs the event and one log line; the screen that reported it goes on.
template <typename Body>
void guarded(Body&& body) {
    // Whatever is left of the body after a throw is skipped, including later log lines.
    try {
        body();
    } catch (const std::exception& e) {
        engine::log::warning("Analytics: Error in Analytics: {}", e.what());
    } catch (...) {
        engine::log::warning("Analytics: Error in Analytics: unknown failure");
    }
}

}  // namespace

void CustomAnalytics::logDesignEvent(engine::World& from, const std::string& eventName) {
    guarded([&] {
        // "Game Playing Time: 02:05" becomes "Game_Playing_Time:_02:05"; only blanks change, the
        // colons stay.
        const std::string name = blanks_to_underscores(eventName);
        send(from, name);
        say("Analytics: " + name);
    });
}

void CustomAnalytics::logLevelStarted(engine::World& from, const std::string& level,
                                      const std::string& levelNo) {
    guarded([&] {
        say("level  " + level);
        // The level goes out exactly as passed: "Desert" and "3" send "level_started_Desert_3".
        send(from, "level_started_" + level + "_" + levelNo);
        say("Analytics: level_started" + level + "_" + levelNo);
        say("Analytics: logLevelStarted:" + level + ":" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(engine::World& from, const std::string& level,
                                        const std::string& levelNo) {
    guarded([&] {
        // Only the level's blanks are replaced: "Desert Camp" and "4" give
        // "level_completed_Desert_Camp_4". The number is joined on as passed.
        const std::string name = "level_completed_" + blanks_to_underscores(level) + "_" + levelNo;
        send(from, name);
        say("Analytics: " + name);
    });
}

void CustomAnalytics::logLevelFailed(engine::World& from, const std::string& level,
                                     const std::string& levelNo) {
    guarded([&] {
        const std::string name = "level_failed_" + blanks_to_underscores(level) + "_" + levelNo;
        // Sent before it is logged, so if the service throws, the log holds the warning and not
        // the event's name.
        send(from, name);
        say("Analytics: " + name);
    });
}

void CustomAnalytics::logLevelStarted(engine::World& from, const std::string& /*world*/,
                                      const std::string& level, const std::string& levelNo) {
    guarded([&] {
        // Blanks are replaced here, unlike in the overload without a world, so "Desert Camp" is
        // sent as "Desert_Camp".
        const std::string shaped = blanks_to_underscores(level);
        send(from, "level_started_" + shaped + "_" + levelNo);
        say("Analytics: level_started" + shaped + "_" + levelNo);
    });
}

void CustomAnalytics::logLevelCompleted(engine::World& from, const std::string& /*world*/,
                                        const std::string& level, const std::string& levelNo) {
    // The world is left out of the event, so both overloads report a completed level under the
    // same name.
    logLevelCompleted(from, level, levelNo);
}

void CustomAnalytics::logLevelFailed(engine::World& from, const std::string& world,
                                     const std::string& level, const std::string& levelNo) {
    guarded([&] {
        const std::string shaped = blanks_to_underscores(level);
        const std::string name = "level_failed_" + shaped + "_" + levelNo;
        send(from, name);
        say("Analytics: " + name);
        // The world's name appears in this log line only; the event sent does not tell worlds
        // apart.
        say("Analytics: logLevelFailed:" + world + ":" + shaped + ":" + levelNo);
    });
}

void CustomAnalytics::logNotificationOpened(engine::World& from, const std::string& level) {
    guarded([&] {
        say("level  " + level);
        // The level is not reshaped, so any blanks in it reach the service.
        const std::string name = "Open_" + level;
        send(from, name);
        say("Analytics: " + name);
    });
}

std::int32_t CustomAnalytics::getConsentValue(engine::World& from) {
    // A value of 1 or less is read from the store again on each call, so a later change there is
    // noticed. Once it is 2 or more it is kept, and the store is no longer asked.
    if (ConsentValue <= 1) ConsentValue = get(from.prefs(), keys::ConsentValue);
    return ConsentValue;
}

}  // namespace game
