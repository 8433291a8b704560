// The rewarded-video network: initialise with a game id, ask whether a placement is ready, show
// it, and hear back through listeners. Knows nothing of the game; it serves any placement name.
//
// The video is our own full-screen test player, built in the world's overlay so that it covers
// every scene and outlives scene changes: a moving picture, a countdown, "Skip" ("AdSkip") after
// a few seconds and "Close" ("AdClose") at the end. Everything runs on real (unscaled) time, so
// a game frozen at time scale 0 does not freeze the video. Notifications come on the main thread.
//
// Lifecycle of the one video: not initialised -> loading (load_seconds of real time) -> ready ->
// showing -> loading again. Never ready while `never_ready` is set; every show fails while
// `fail` is set.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class GameObject;
class Image;
class Text;
class UIElement;
class World;
}  // namespace engine

namespace platform {

enum class AdShowResult { failed, skipped, finished };
const char* to_string(AdShowResult result);

class AdListener {
public:
    virtual ~AdListener() = default;
    virtual void on_ad_ready(const std::string& /*placement*/) {}
    virtual void on_ad_error(const std::string& /*message*/) {}
    virtual void on_ad_started(const std::string& /*placement*/) {}
    virtual void on_ad_finished(const std::string& /*placement*/, AdShowResult /*result*/) {}
};

struct AdNetworkSettings {
    // No wait of the network is longer than this (a longer one from the environment is refused).
    inline static constexpr double kMaxSeconds = 3600.0;
    double load_seconds = 1.5;    // to ready, after initialise and each show (ZB_ADS_LOAD_SECONDS)
    double video_seconds = 15.0;  // length of a video (ZB_ADS_VIDEO_SECONDS)
    double skip_after_seconds = 5.0;  // "Skip" shows this far in (ZB_ADS_SKIP_SECONDS)
    double fail_after_seconds = 1.0;  // with `fail`, the video breaks off this far in
    bool fail = false;                // every show fails (ZB_ADS_FAIL=1)
    bool never_ready = false;         // loading never ends (ZB_ADS_NEVER_READY=1)

    // `base` with whatever the ZB_ADS_* variables set; a value that cannot be read is one
    // warning and keeps the base value.
    static AdNetworkSettings from_environment(AdNetworkSettings base);
    static AdNetworkSettings from_environment() { return from_environment(AdNetworkSettings{}); }
};

class AdNetwork : public engine::Component {
public:
    explicit AdNetwork(AdNetworkSettings settings = {}) : settings_(settings) {}

    // The game finds the network among its world's services (world.services()), where whoever
    // places it in the overlay installs it; a destroyed network takes itself out.

    // A listener must be removed before it goes away; adding one twice is one listener.
    void add_listener(AdListener* listener);
    void remove_listener(AdListener* listener);

    // Starts loading. An empty game id is an error notification and the network stays idle; a
    // second call is ignored (the first id holds until the app starts again).
    void initialize(const std::string& game_id, bool test_mode);
    bool is_initialized() const { return state_ != State::idle; }
    bool is_ready(const std::string& placement);
    // Opens the video over everything. Not ready (or already showing): failed, reported in the
    // next frame.
    void show(const std::string& placement);

    bool is_showing() const { return state_ == State::showing; }
    const std::string& game_id() const { return game_id_; }
    bool test_mode() const { return test_mode_; }
    const AdNetworkSettings& settings() const { return settings_; }

    void awake() override;
    void update() override;
    void on_destroy() override;

private:
    enum class State { idle, loading, ready, showing };
    struct Pending {
        std::string placement;
        std::string error;  // empty: no error notification
    };

    void build_player();
    void close_video(AdShowResult result);
    void begin_loading();
    void promote_if_loaded();
    void animate(double elapsed);
    void notify_ready();
    void notify_error(const std::string& message);
    void notify_finished(const std::string& placement, AdShowResult result);
    template <typename F>
    void each_listener(F&& f);
    double now() const;

    AdNetworkSettings settings_;
    std::vector<AdListener*> listeners_;
    std::vector<std::string> placements_;  // every name asked about, for the ready notification
    std::vector<Pending> pending_failures_;
    State state_ = State::idle;
    bool ready_news_ = false;  // loaded since the last update: tell the listeners
    std::string game_id_;
    bool test_mode_ = false;
    double ready_at_ = 0.0;    // unscaled time the load ends
    double started_at_ = 0.0;  // unscaled time the video opened
    std::string showing_;      // placement on screen

    engine::GameObject* player_ = nullptr;  // the overlay canvas, shown while a video plays
    engine::Image* picture_ = nullptr;
    engine::UIElement* sweep_ = nullptr;
    engine::Image* progress_ = nullptr;
    engine::Text* countdown_ = nullptr;
    engine::Text* test_label_ = nullptr;
    engine::GameObject* skip_ = nullptr;
    engine::GameObject* close_ = nullptr;
};

}  // namespace platform
