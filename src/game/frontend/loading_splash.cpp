/*
 * Shows a timed loading bar while remote settings are fetched, then opens the main menu. The timer
 * and the fetch run independently, and the bar follows the timer alone. The fetch handler shares a
 * Link with the splash: while the splash exists the answer goes through it, and afterwards
 * straight to the store. Both routes end in the static ConfigureBool, which decides whether an id
 * is stored.
 */
#include "game/frontend/loading_splash.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "game/state/keys.h"

namespace game {

void LoadingSplash::start() {
    auto* config = world().services().find<platform::RemoteConfigService>();
    if (config) {
        // 1. The handler stays registered after this scene ends: a late fetch still reaches
        // the store. It reaches this splash only while the splash exists.
        link_ = std::make_shared<Link>(Link{this, config, &world().prefs(), isTest});
        // Registered before fetch() so that even an immediate answer finds it. The captured
        // shared_ptr keeps the Link alive after the splash has gone.
        config->add_completion_handler([link = link_](const platform::ConfigResponse& r) {
            if (link->splash)
                link->splash->ConfigureBool(r);
            else
                ConfigureBool(r, *link->config, *link->prefs, link->isTest);
        });
        // 2. No user or app attributes are sent with the fetch.
        config->fetch();
    } else {
        engine::log::info("Splash: no remote configuration service; the stored game id stays");
    }
    // 3. The menu opens on time, fetched or not.
    invoke(double(loadingTime), [this] { ShowNextLevel(); });
}

void LoadingSplash::update() {
    if (!loadingbar) return;
    // Also keeps the division below away from zero.
    if (loadingTime <= 0) {
        loadingbar->fill_amount = 1.0f;
        return;
    }
    // With loadingTime 3, a frame of 0.03 s adds 0.01; min stops the last frame from overshooting.
    loadingbar->fill_amount = std::min(
        1.0f, loadingbar->fill_amount + world().time().delta_time() * (1.0f / float(loadingTime)));
}

void LoadingSplash::on_destroy() {
    // Sends later answers down the handler's static route instead of into a destroyed splash.
    // There is no Link if start() found no service.
    if (link_) link_->splash = nullptr;
}

void LoadingSplash::ConfigureBool(const platform::ConfigResponse& response) {
    if (!link_) return;  // not registered: no service to read from
    // OrvexId1 changes only when an id was stored; otherwise it keeps its value.
    if (auto id = ConfigureBool(response, *link_->config, world().prefs(), isTest)) OrvexId1 = *id;
}

std::optional<std::string> LoadingSplash::ConfigureBool(const platform::ConfigResponse& response,
                                                        const platform::RemoteConfigService& config,
                                                        engine::Prefs& prefs, bool isTest) {
    switch (response.requestOrigin) {
        case platform::ConfigOrigin::Default:
            engine::log::info("No settings loaded this session; using default values.");
            return std::nullopt;
        case platform::ConfigOrigin::Cached:
            engine::log::info(
                "No settings loaded this session; using cached values from a previous session.");
            return std::nullopt;
        case platform::ConfigOrigin::Remote: {
            engine::log::info("New settings loaded this session; update values accordingly.");
            std::string id = config.get_string(kRemoteOrvexIdKey, "");
            // Replaces the id before the check, so the test id has to pass the same rule.
            if (isTest) id = kTestOrvexId;
            const bool well_formed =
                id.size() <= kMaxOrvexIdLength && std::all_of(id.begin(), id.end(), [](char c) {
                    // The cast is needed because isalnum is undefined for negative values, which a
                    // plain char above 127 can have.
                    return std::isalnum(static_cast<unsigned char>(c)) != 0;
                });
            if (!well_formed) {
                // Logs the length only, which keeps the refused text out of the log.
                engine::log::warning(
                    "Splash: [remote] the fetched \"OrvexId\" is not an id of at most {} letters "
                    "and digits ({} bytes); the stored game id stays",
                    kMaxOrvexIdLength, id.size());
                return std::nullopt;
            }
            set(prefs, keys::OrvexId, id);
            return id;
        }
    }
    return std::nullopt;  // an origin the service does not define: nothing logged or stored
}

// ConfigureBool does not call this, so an early answer does not shorten the wait.
void LoadingSplash::ShowNextLevel() {
    world().load_scene(kMainMenuScene);
}

}  // namespace game
