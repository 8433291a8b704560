// The game's analytics wrapper: shapes each level and screen event into its final name, hands it
// to the analytics backend and writes a developer log line. Never lets a backend failure through.
//
// The names it sends are the contract with whoever reads the analytics data: they are shaped
// exactly as below, odd blanks and underscores included. Each operation is told the world whose
// screen reports: the backend is that world's platform::AnalyticsService (none installed: the
// events go nowhere, the log lines remain), and consent is read from that world's store.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class World;
}

namespace game {

class CustomAnalytics {
public:
    static inline std::int32_t ConsentValue = -1;  // cached consent; -1 until first read

    // `from` is the world whose screen reports (its backend, its store).

    // eventName with every blank made "_".
    static void logDesignEvent(engine::World& from, const std::string& eventName);
    // "level_started_" + level + "_" + levelNo, blanks kept.
    static void logLevelStarted(engine::World& from, const std::string& level,
                                const std::string& levelNo);
    // "level_completed_" + level with blanks made "_" + "_" + levelNo as given.
    static void logLevelCompleted(engine::World& from, const std::string& level,
                                  const std::string& levelNo);
    // "level_failed_" + level with blanks made "_" + "_" + levelNo as given.
    static void logLevelFailed(engine::World& from, const std::string& level,
                               const std::string& levelNo);

    // Forms with a world name, which only shows in the failed form's log line. All three make
    // the blanks of `level` "_", the started form too.
    static void logLevelStarted(engine::World& from, const std::string& world,
                                const std::string& level, const std::string& levelNo);
    static void logLevelCompleted(engine::World& from, const std::string& world,
                                  const std::string& level, const std::string& levelNo);
    static void logLevelFailed(engine::World& from, const std::string& world,
                               const std::string& level, const std::string& levelNo);

    // "Open_" + level.
    static void logNotificationOpened(engine::World& from, const std::string& level);

    // Reads the stored consent into ConsentValue whenever the cached value is 1 or less.
    static std::int32_t getConsentValue(engine::World& from);
};

}  // namespace game
