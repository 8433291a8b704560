/*
 * Simulates a video ad network with timers and a drawn overlay. The state goes from idle through
 * loading to ready and showing, and back to loading when a video closes. Games ask is_ready(),
 * call show() and hear the outcome through listeners; update() delivers queued failures and ready
 * news, then moves the picture on. awake() has to build the player before a video can be shown,
 * and initialize() starts the first load.
 */
#include "platform/ad_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace platform {

using namespace engine;

const char* to_string(AdShowResult result) {
    switch (result) {
        case AdShowResult::failed:
            return "failed";
        case AdShowResult::skipped:
            return "skipped";
        case AdShowResult::finished:
            return "finished";
    }
    return "?";
}

// --- settings

namespace {

// The whole text has to be a number: "30s" fails on its leftover character, an empty variable on
// end == raw, and nan, inf and negatives on the later checks. A refused value leaves the setting
// as it was.
void read_seconds(const char* name, double& value) {
    const char* raw = std::getenv(name);
    if (!raw) return;
    char* end = nullptr;
    double v = std::strtod(raw, &end);
    if (end == raw || *end != '\0' || !std::isfinite(v) || v < 0.0) {
        log::warning("Ads: [settings] {}=\"{}\" is not a number of seconds; keeping {}", name, raw,
                     value);
        return;
    }
    if (v > AdNetworkSettings::kMaxSeconds) {  // 1e300 would not even fit the countdown
        log::warning("Ads: [settings] {}=\"{}\" is beyond {} seconds; keeping {}", name, raw,
                     AdNetworkSettings::kMaxSeconds, value);
        return;
    }
    value = v;
}

// Matches exact lower-case words, so "True" is refused. A variable that is set but empty turns the
// flag off, while an unset one leaves it alone.
void read_flag(const char* name, bool& value) {
    const char* raw = std::getenv(name);
    if (!raw) return;
    std::string_view s = raw;
    if (s == "1" || s == "true" || s == "yes" || s == "on") {
        value = true;
    } else if (s == "0" || s == "false" || s == "no" || s == "off" || s.empty()) {
        value = false;
    } else {
        log::warning("Ads: [settings] {}=\"{}\" is not 0 or 1; keeping {}", name, raw,
                     value ? 1 : 0);
    }
}

constexpr int kPlayerSortOrder = 1000;  // above any canvas of the overlay
constexpr glm::vec2 kPictureSize{960, 540};
constexpr float kSweepWidth = 90;

}  // namespace

AdNetworkSettings AdNetworkSettings::from_environment(AdNetworkSettings base) {
    read_seconds("ZB_ADS_LOAD_SECONDS", base.load_seconds);
    read_seconds("ZB_ADS_VIDEO_SECONDS", base.video_seconds);
    read_seconds("ZB_ADS_SKIP_SECONDS", base.skip_after_seconds);
    read_flag("ZB_ADS_FAIL", base.fail);
    read_flag("ZB_ADS_NEVER_READY", base.never_ready);
    return base;
}

// --- the network

void AdNetwork::add_listener(AdListener* listener) {
    // The list holds plain pointers and owns nothing, so a listener has to remove itself before it
    // is destroyed. Null and repeated registrations are ignored.
    if (!listener) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void AdNetwork::remove_listener(AdListener* listener) {
    std::erase(listeners_, listener);
}

template <typename F>
void AdNetwork::each_listener(F&& f) {
    // A listener may add or remove listeners while it is told: tell the ones still registered.
    const std::vector<AdListener*> snapshot = listeners_;
    // The live list is searched again for each entry: a listener removed by an earlier callback is
    // not called, and one added during the round first hears the next event.
    for (AdListener* l : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

// Unscaled time keeps loads and videos running while game time is paused or slowed.
double AdNetwork::now() const {
    return world().time().unscaled_time();
}

void AdNetwork::initialize(const std::string& game_id, bool test_mode) {
    if (state_ != State::idle) {
        log::info("Ads: already initialised with game id {}; ignoring game id {}", game_id_,
                  game_id);
        return;
    }
    if (game_id.empty()) {
        log::warning("Ads: [init] no game id given; no videos this run");
        notify_error("no game id");
        return;
    }
    game_id_ = game_id;
    test_mode_ = test_mode;
    // The label is null until build_player() has run, which then applies test_mode_ itself.
    if (test_label_) test_label_->game_object().set_active(test_mode_);
    log::info("Ads: initialised with game id {}{}", game_id_, test_mode_ ? " (test mode)" : "");
    begin_loading();
}

// More than a question: it records the placement, so that notify_ready() can name it later, and
// lets a load that has ended count. The state is shared, so one loaded video serves whichever
// placement asks first.
bool AdNetwork::is_ready(const std::string& placement) {
    if (placement.empty()) return false;
    if (std::find(placements_.begin(), placements_.end(), placement) == placements_.end())
        placements_.push_back(placement);
    promote_if_loaded();
    return state_ == State::ready;
}

void AdNetwork::show(const std::string& placement) {
    if (!is_ready(placement)) {
        const char* why = state_ == State::idle      ? "the network is not initialised"
                          : state_ == State::showing ? "a video is already on screen"
                                                     : "no video is loaded yet";
        log::warning("Ads: [show] \"{}\" cannot be shown: {}; reported as failed", placement, why);
        // Queued for the next update(), so the caller is not called back from inside its own
        // show().
        pending_failures_.push_back({placement, why});
        return;
    }
    state_ = State::showing;
    showing_ = placement;
    started_at_ = now();
    // Draws the first frame while the player is still hidden, so the end of the previous video
    // does not flash up.
    animate(0.0);
    player_->set_active(true);
    each_listener([&](AdListener& l) { l.on_ad_started(placement); });
}

void AdNetwork::promote_if_loaded() {
    // Asked between frames, a load that has ended counts at once; listeners hear of it in the
    // next update, never from inside a question.
    if (state_ == State::loading && !settings_.never_ready && now() >= ready_at_) {
        state_ = State::ready;
        ready_news_ = true;
    }
}

void AdNetwork::begin_loading() {
    state_ = State::loading;
    ready_at_ = now() + settings_.load_seconds;
}

// Leaves the showing state before telling anyone: a second press then does nothing, and a listener
// that asks for another video from its callback meets a network already loading.
void AdNetwork::close_video(AdShowResult result) {
    if (state_ != State::showing) return;
    player_->set_active(false);
    const std::string placement = std::exchange(showing_, {});
    begin_loading();  // the next video loads while the game hears the outcome
    if (result == AdShowResult::failed) notify_error("the video stopped playing");
    notify_finished(placement, result);
}

void AdNetwork::notify_ready() {
    if (placements_.empty()) {
        each_listener([](AdListener& l) { l.on_ad_ready(""); });
        return;
    }
    // Copied because a listener may ask is_ready() about a new placement from its callback, which
    // grows placements_ and could move its storage during the loop.
    const std::vector<std::string> names = placements_;
    for (const std::string& p : names)
        each_listener([&](AdListener& l) { l.on_ad_ready(p); });
}

void AdNetwork::notify_error(const std::string& message) {
    each_listener([&](AdListener& l) { l.on_ad_error(message); });
}

void AdNetwork::notify_finished(const std::string& placement, AdShowResult result) {
    each_listener([&](AdListener& l) { l.on_ad_finished(placement, result); });
}

void AdNetwork::awake() {
    build_player();
}

void AdNetwork::on_destroy() {
    if (world().services().find<AdNetwork>() == this) world().services().set<AdNetwork>(nullptr);
    listeners_.clear();
    pending_failures_.clear();
    state_ = State::idle;
}

void AdNetwork::update() {
    if (!pending_failures_.empty()) {
        std::vector<Pending> failures;
        // Swapped out before anyone is told: a listener that answers with another show() queues
        // its failure for the next update() instead of growing the list being walked.
        failures.swap(pending_failures_);
        for (const Pending& f : failures) {
            notify_error(f.error);
            notify_finished(f.placement, AdShowResult::failed);
        }
    }
    promote_if_loaded();
    if (ready_news_) {
        ready_news_ = false;
        notify_ready();
    }
    if (state_ != State::showing) return;
    const double elapsed = now() - started_at_;
    // The smaller time makes the failure win over the end of a short video: set for 5 s with 3 s
    // of video, it comes at 3 s, before animate() can offer Close.
    if (settings_.fail &&
        elapsed >= std::min(settings_.fail_after_seconds, settings_.video_seconds)) {
        log::warning(
            "Ads: [playback] the video of \"{}\" stopped after {:.1f} s; reported as failed",
            showing_, elapsed);
        close_video(AdShowResult::failed);
        return;
    }
    animate(elapsed);
}

// --- the video player

void AdNetwork::build_player() {
    // Builds the overlay once, hidden, and keeps pointers to the parts that change later. The
    // images that are only decoration are no touch targets, which leaves presses to the panel and
    // the buttons.
    Scene& s = scene();
    GameObject& root = s.create("AdPlayer", &game_object());
    root.add<Canvas>().sort_order = kPlayerSortOrder;

    // Full screen and a touch target: nothing under the video can be pressed.
    GameObject& screen = s.create("AdScreen", &root);
    auto& back = screen.add<Panel>();
    back.colour = rgb(4, 4, 8, 250);
    back.place(Anchor::stretch, {0, 0}, {0, 0});

    GameObject& picture = s.create("AdPicture", &screen);
    picture_ = &picture.add<Image>();
    picture_->raycast_target = false;
    picture_->place(Anchor::centre, {0, -20}, kPictureSize);

    GameObject& sweep = s.create("AdSweep", &picture);
    auto& bar = sweep.add<Image>();
    bar.raycast_target = false;
    bar.colour = rgb(255, 255, 255, 90);
    bar.place(Anchor::left, {0, 0}, {kSweepWidth, kPictureSize.y});
    sweep_ = &bar;

    auto make_text = [&](const char* name, const char* value, Anchor anchor, glm::vec2 pos,
                         glm::vec2 size, float font, TextAlign align) -> Text& {
        GameObject& o = s.create(name, &screen);
        auto& t = o.add<Text>();
        t.text = value;
        t.font_size = font;
        t.align = align;
        t.place(anchor, pos, size);
        return t;
    };
    make_text("AdTitle", "Sponsored video", Anchor::top_left, {40, 24}, {500, 40}, 28,
              TextAlign::left);
    test_label_ = &make_text("AdTestLabel", "TEST AD", Anchor::top_left, {40, 60}, {300, 36}, 24,
                             TextAlign::left);
    test_label_->colour = rgb(250, 200, 60);
    test_label_->game_object().set_active(test_mode_);
    countdown_ =
        &make_text("AdCountdown", "", Anchor::bottom, {0, -30}, {600, 44}, 30, TextAlign::centre);

    GameObject& track = s.create("AdProgressBack", &screen);
    auto& track_img = track.add<Image>();
    track_img.raycast_target = false;
    track_img.colour = rgb(60, 60, 70);
    track_img.place(Anchor::bottom, {0, -84}, {kPictureSize.x, 8});
    GameObject& fill = s.create("AdProgress", &screen);
    progress_ = &fill.add<Image>();
    progress_->raycast_target = false;
    progress_->colour = rgb(250, 200, 60);
    progress_->fill = Image::Fill::horizontal;
    progress_->place(Anchor::bottom, {0, -84}, {kPictureSize.x, 8});

    // Skip and Close share one spot in the corner, as animate() shows at most one of them. Each
    // button carries its own outcome into close_video().
    auto make_button = [&](const char* name, const char* label, AdShowResult result) {
        GameObject& o = s.create(name, &screen);
        auto& img = o.add<Image>();
        img.colour = rgb(40, 44, 52, 230);
        img.place(Anchor::top_right, {-30, 24}, {180, 72});
        o.add<Button>().add_listener([this, result] { close_video(result); });
        GameObject& l = s.create(std::string(name) + "Label", &o);
        auto& t = l.add<Text>();
        t.text = label;
        t.font_size = 30;
        t.bold = true;
        t.place(Anchor::stretch, {0, 0}, {0, 0});
        o.set_active(false);
        return &o;
    };
    skip_ = make_button("AdSkip", "Skip", AdShowResult::skipped);
    close_ = make_button("AdClose", "Close", AdShowResult::finished);
    root.set_active(false);
    player_ = &root;
}

// Works from the elapsed time and the settings, with no memory of the last frame, so 0 rewinds it.
// A video that has ended stays up until Close is pressed.
void AdNetwork::animate(double elapsed) {
    const double length = std::max(settings_.video_seconds, 0.0);
    const bool ended = elapsed >= length;
    // The "video": a colour wash turning through the hues with a light bar sweeping across.
    const float hue = float(std::fmod(elapsed * 0.15, 1.0));
    auto channel = [hue](float offset) {
        return 0.35f + 0.3f * std::sin(6.2831853f * (hue + offset));
    };
    picture_->colour = Colour(channel(0.0f), channel(0.33f), channel(0.67f), 1.0f);
    const float travel = kPictureSize.x - kSweepWidth;
    // The bar crosses once in 2 s. Its travel is 960 - 90 = 870, which keeps it inside the
    // picture; at 0.5 s it stands at 217.5.
    sweep_->position.x = travel * float(std::fmod(elapsed * 0.5, 1.0));
    sweep_->game_object().set_active(!ended);
    // A length of 0 counts as ended at once, and the bar is filled without dividing by it.
    progress_->fill_amount = length > 0.0 ? float(std::min(elapsed / length, 1.0)) : 1.0f;
    if (ended) {
        countdown_->text = "Reward earned";
    } else {
        // Rounded up, so 14.2 s left reads 15 and the last second reads 1, not 0.
        countdown_->text = "Reward in " + std::to_string(int(std::ceil(length - elapsed)));
    }
    skip_->set_active(!ended && elapsed >= settings_.skip_after_seconds);
    close_->set_active(ended);
}

}  // namespace platform
