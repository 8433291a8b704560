// The game's analytics wrapper: shapes each level and screen event into its final name, hands it
// to the analytics backend and writes a developer log line. Never lets a backend failure through.
//
// The names it sends are the contract with whoever reads the analytics data: they are shaped
// exactly as below, odd blanks and underscores included. The backend is the one installed with
// platform::set_analytics_service (none installed: the events go nowhere, the log lines remain).
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Prefs;
}

namespace game {

class CustomAnalytics {
public:
    static inline std::int32_t ConsentValue = -1;  // cached consent; -1 until first read
    // The save store consent is read from. The owner of the store sets it at start-up and clears
    // it before the store goes away; while null, getConsentValue keeps the cached value.
    static inline engine::Prefs* prefs = nullptr;

    // eventName with every blank made "_".
    static void logDesignEvent(const std::string& eventName);
    // "level_started_" + level + "_" + levelNo, blanks kept.
    static void logLevelStarted(const std::string& level, const std::string& levelNo);
    // "level_completed_" + level with blanks made "_" + "_" + levelNo as given.
    static void logLevelCompleted(const std::string& level, const std::string& levelNo);
    // "level_failed_" + level with blanks made "_" + "_" + levelNo as given.
    static void logLevelFailed(const std::string& level, const std::string& levelNo);

    // Forms with a world name, which only shows in the failed form's log line. All three make
    // the blanks of `level` "_", the started form too.
    static void logLevelStarted(const std::string& world, const std::string& level,
                                const std::string& levelNo);
    static void logLevelCompleted(const std::string& world, const std::string& level,
                                  const std::string& levelNo);
    static void logLevelFailed(const std::string& world, const std::string& level,
                               const std::string& levelNo);

    // "Open_" + level.
    static void logNotificationOpened(const std::string& level);

    // Reads the stored consent into ConsentValue whenever the cached value is 1 or less.
    static std::int32_t getConsentValue();
};

}  // namespace game
