// The boot splash: fills its loading bar for `loadingTime` seconds while the remote settings are
// fetched, then opens the main menu whether or not they have arrived. New remote settings put
// the rewarded-video network's game id into the save store, even after the menu has opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "platform/remote_config.h"

namespace engine {
class Image;
class Prefs;
}  // namespace engine

namespace game {

class LoadingSplash : public engine::Component {
public:
    // The game id stored instead of the fetched one while `isTest` is set.
    inline static constexpr const char* kTestOrvexId = "1111111";
    inline static constexpr const char* kRemoteOrvexIdKey = "OrvexId";
    // A fetched game id is taken only as letters and digits, at most this many: anything else
    // would reach the store and the log as the server sent it.
    inline static constexpr std::size_t kMaxOrvexIdLength = 64;

    engine::Image* loadingbar = nullptr;  // filled image, empty to full over loadingTime
    std::int32_t loadingTime = 3;         // seconds before the menu opens
    bool isTest = false;                  // store kTestOrvexId whatever the remote settings hold
    std::string OrvexId1;                 // game id as fetched (or the test one)

    void start() override;
    void update() override;
    void on_destroy() override;

    // Completion of the remote-settings fetch; looks only at where the values came from.
    void ConfigureBool(const platform::ConfigResponse& response);
    void ShowNextLevel();

    // What ConfigureBool does, for a completion that arrives after the splash has gone. Returns
    // the id it stored, or nothing when the origin stores nothing or the id is refused.
    static std::optional<std::string> ConfigureBool(const platform::ConfigResponse& response,
                                                    const platform::RemoteConfigService& config,
                                                    engine::Prefs& prefs, bool isTest);

private:
    struct Link {  // shared with the registered handler, which outlives the splash
        LoadingSplash* splash = nullptr;
        platform::RemoteConfigService* config = nullptr;
        engine::Prefs* prefs = nullptr;
        bool isTest = false;
    };
    std::shared_ptr<Link> link_;
};

}  // namespace game
