#include "app/app.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "content/ad_services.h"
#include "content/launch_options.h"
#include "content/mission_scene.h"
#include "content/scenes.h"
#include "engine/backend/headless/headless_platform.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/input_script.h"
#include "engine/log.h"
#include "engine/png.h"
#include "engine/world.h"
#include "game/frontend/settings_applier.h"
#include "game/state/keys.h"
#include "platform/analytics.h"
#include "platform/remote_config.h"

namespace app {

namespace {

// A headless run has no window to close: Ctrl+C or a SIGTERM ends it like a quit, with progress
// saved. The video library's own handler would turn the signal into an event nobody reads there.
volatile std::sig_atomic_t stop_signal = 0;
extern "C" void on_stop_signal(int) {
    stop_signal = 1;
}

struct StopSignals {
    StopSignals() {
        stop_signal = 0;
        term_ = std::signal(SIGTERM, on_stop_signal);
        int_ = std::signal(SIGINT, on_stop_signal);
    }
    ~StopSignals() {
        std::signal(SIGTERM, term_ == SIG_ERR ? SIG_DFL : term_);
        std::signal(SIGINT, int_ == SIG_ERR ? SIG_DFL : int_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void (*term_)(int) = SIG_DFL;
    void (*int_)(int) = SIG_DFL;
};

bool read_file(const std::filesystem::path& p, std::string& out) {
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return false;  // it opens, and reads as nothing
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// The frame is read back before it is presented, and written once it has been: the start-up
// benchmark times the first frame shown, not the PNG encoder.
struct Screenshot {
    std::filesystem::path file;
    bool taken = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    void read(engine::Renderer& r) {
        taken = true;
        if (!r.read_pixels(width, height, rgba)) {
            engine::log::warning(
                "Screenshot: [read] the frame could not be read back; no file written");
            rgba.clear();
        }
    }
    void write_pending() {
        if (rgba.empty()) return;
        std::string error;
        if (engine::write_png(file, width, height, rgba, &error))
            engine::log::info("Screenshot: wrote {} ({}x{})", file.string(), width, height);
        else
            engine::log::error("Screenshot: [write] {} could not be written: {}", file.string(),
                               error);
        rgba = {};
    }
};

// ZB_FIRST_FRAME_FILE names a file that receives the monotonic clock, in nanoseconds, right
// after the first frame of the game is presented: the start-up benchmark reads it, so that
// what it times ends there and not at the process's exit.
class FirstFrameStamp {
public:
    FirstFrameStamp() {
        if (const char* p = std::getenv("ZB_FIRST_FRAME_FILE"); p && *p) file_ = p;
    }
    void after_show(const engine::World& world, engine::Platform& platform) {
        if (file_.empty() || world.time().frame_count() == 0 || !platform.renderer()) return;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::ofstream(file_, std::ios::trunc)
            << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << "\n";
        file_.clear();
    }

private:
    std::filesystem::path file_;
};

}  // namespace

int run(const Options& options) {
    // Read the script first: a bad line stops the run before the first frame.
    std::vector<engine::ScriptCommand> script;
    if (!options.input.empty()) {
        std::string text;
        if (!read_file(options.input, text)) {
            engine::log::error("Input script: [open] {} cannot be read", options.input.string());
            return 2;
        }
        engine::ScriptError err;
        auto parsed = engine::parse_input_script(text, err);
        if (!parsed) {
            engine::log::error("Input script: [line {}] {}: {}", err.line, options.input.string(),
                               err.message);
            return 2;
        }
        script = std::move(*parsed);
    }
    // The recording opens before the first frame too: a session is not played to be lost.
    std::ofstream record_out;
    std::unique_ptr<engine::InputScriptRecorder> recorder;
    if (!options.record.empty()) {
        record_out.open(options.record, std::ios::binary | std::ios::trunc);
        if (!record_out) {
            engine::log::error("Record: [open] {} cannot be written", options.record.string());
            return 2;
        }
        record_out << "# zonebreach --record, seed " << options.seed
                   << ": replay with the same seed, save and --autoplay\n";
        recorder =
            std::make_unique<engine::InputScriptRecorder>(record_out, engine::kFixedStepSeconds);
    }

    std::unique_ptr<engine::Platform> platform;
    engine::HeadlessPlatform* headless = nullptr;
    if (!options.headless) {
        engine::SdlOptions so;
        so.size = options.size;
        so.fps_cap = options.fps_cap;
        so.fps_cap_fixed = options.fps_cap_given;
        bool no_display = false;
        platform = engine::make_sdl_platform_on_display(so, no_display);
        if (no_display) engine::log::info("Display: no display found; running headless");
    }
    std::optional<StopSignals> stop_signals;
    if (!platform) {
        stop_signals.emplace();  // before the offscreen renderer starts the video library
        engine::HeadlessOptions ho;
        ho.size = options.size;
        auto hp = std::make_unique<engine::HeadlessPlatform>(ho);
        headless = hp.get();
        if (!options.screenshot.empty())
            hp->set_renderer(engine::make_offscreen_renderer(options.size));
        platform = std::move(hp);
    }

    engine::WorldOptions wo;
    wo.seed = options.seed;
    engine::World world(*platform, wo);
    world.set_input_listener(recorder.get());

    std::filesystem::path data_dir =
        options.data_dir.empty() ? default_data_dir() : options.data_dir;
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec)
        engine::log::error(
            "Save: [data dir] {} cannot be made ({}); progress is kept only until quit",
            data_dir.string(), ec.message());
    else
        world.prefs().open(data_dir / "save.db");
    // A second copy on the same folder would overwrite the first one's coins with its own: the
    // store has said so, and this copy goes no further.
    if (world.prefs().in_use()) return 1;
    if (options.level) game::set(world.prefs(), game::keys::SelectLevel, *options.level);

    // The world's services for this run, all here; the world owns them and ends them after
    // its last scene. Background work answers through the world, on the main thread.
    {
        engine::Services& services = world.services();
        const platform::MainThreadPoster to_main = [&world](std::function<void()> fn) {
            world.post(std::move(fn));
        };
        // Analytics: events go to analytics.jsonl in the data directory.
        services.emplace<platform::AnalyticsService, platform::FileAnalytics>(data_dir, to_main);
        // Remote settings: the address comes from settings.json in the data directory, or from
        // ZB_REMOTE_CONFIG_URL, which wins; with neither the splash goes on default values.
        platform::RemoteConfigSettings remote_settings;
        platform::read_remote_config_settings(data_dir / "settings.json", remote_settings);
        if (const char* url = std::getenv("ZB_REMOTE_CONFIG_URL")) remote_settings.url = url;
        services.emplace<platform::RemoteConfigService, platform::RemoteConfig>(data_dir, to_main,
                                                                                remote_settings);
        // Level files: ZB_ASSET_DIR in the environment overrides the tree the game was built
        // from. --autoplay puts the bot in every mission.
        content::LaunchOptions launch;
        const char* assets = std::getenv("ZB_ASSET_DIR");
        launch.asset_dir = assets && *assets ? assets : ZB_ASSET_DIR;
        launch.autoplay = options.autoplay;
        services.emplace<content::LaunchOptions>(std::move(launch));
        // The rewarded-video network lives in the overlay for the whole run; it reads its game
        // id from the store, so after the store is open.
        content::install_ad_services(world);
        // Volumes, the frame-rate cap and the read-out hold for the whole run.
        game::install_settings(world);
    }
    content::register_scenes(world);
    const std::string first = options.scene.empty() ? content::first_scene() : options.scene;
    if (!world.has_scene(first)) {
        std::string names;
        for (const auto& n : world.scene_names())
            names += (names.empty() ? "" : ", ") + n;
        engine::log::error("Scenes: [unknown] no scene named \"{}\" (scenes: {})", first, names);
        return 1;
    }
    if (!script.empty()) world.set_input_script(std::move(script));

    Screenshot shot;
    shot.file = options.screenshot;
    if (!options.screenshot.empty()) {
        if (!platform->renderer())
            engine::log::warning(
                "Screenshot: [no renderer] no GL context here; {} will not be written",
                options.screenshot.string());
        world.on_drawn = [&](engine::Renderer& r) {
            // The window may step past a frame without showing it: the first shown one counts.
            if (shot.taken || world.time().frame_count() < options.screenshot_frame) return;
            shot.read(r);
        };
    }
    FirstFrameStamp first_frame;

    if (!world.load_scene_now(first)) return 1;
    // A location named on the command line whose level file is refused: nothing to play.
    if (!options.scene.empty() && !content::refused_scene_error(world).empty()) return 1;
    const auto ended = [&] {
        return world.quit_requested() ||
               (options.frames && world.time().frame_count() >= *options.frames);
    };
    // The window runs the game in whole fixed steps of the real time that passed and shows the
    // last one, so a recorded session replays headless frame for frame.
    double owed_seconds = 0.0;
    while (!ended()) {
        if (stop_signal) {
            engine::log::info("Run: [signal] stopped by a signal at frame {}; progress saved",
                              world.time().frame_count());
            break;
        }
        if (headless) {
            world.frame();
        } else {
            owed_seconds += platform->frame_seconds();
            // The first picture shown is a stepped one: less than a step since the window
            // opened would show a blank frame and then wait a frame's time to draw the game.
            if (world.time().frame_count() == 0)
                owed_seconds = std::max(owed_seconds, engine::kFixedStepSeconds);
            for (; owed_seconds >= engine::kFixedStepSeconds && !ended();
                 owed_seconds -= engine::kFixedStepSeconds)
                world.step(engine::kFixedStepSeconds);
            world.show();
        }
        first_frame.after_show(world, *platform);
        shot.write_pending();
    }
    world.save_now();
    if (recorder) {
        world.set_input_listener(nullptr);
        recorder->begin_frame(world.time().frame_count(), world.ui_scale());
        recorder->quit();
        if (!recorder->good()) {
            engine::log::error("Record: [write] {} could not be written in full",
                               options.record.string());
            return 1;
        }
        engine::log::info("Record: wrote {} ({} frames)", options.record.string(),
                          world.time().frame_count());
    }
    if (!options.screenshot.empty() && platform->renderer() && !shot.taken) {
        engine::log::error(
            "Screenshot: [frame] the run ended at frame {}, before frame {}; {} not written",
            world.time().frame_count(), options.screenshot_frame, options.screenshot.string());
        return 1;
    }
    return 0;
}

}  // namespace app
