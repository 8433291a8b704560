// The remote-configuration client: fetches one JSON object of settings over HTTP(S) on a
// background thread and reports on the main thread where the values came from. Knows nothing of
// the game; values are read as text by key. The request has one deadline and bounded headers
// and body (see http_get.h); a fetch still running when the client goes is abandoned at once.
//
// A fetch that works replaces the values and saves them to remote_config.json in the data
// directory (written to a temporary file and renamed, so a crash never leaves half a file). A
// fetch that fails falls back to that file (origin cached) or to no values at all (origin
// default). The body is only ever read as data: an object whose values are texts, numbers or
// true/false, others left out. Anything but an object is a failed fetch with one warning line.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// Where the values of a completed fetch came from. The numbers are part of the contract.
enum class ConfigOrigin : int { Default = 0, Cached = 1, Remote = 2 };

struct ConfigResponse {
    ConfigOrigin requestOrigin = ConfigOrigin::Default;
};

struct RemoteConfigSettings {
    std::string url;                          // http:// or https://; empty: never fetch
    std::chrono::milliseconds timeout{5000};  // for the whole request
};

// Text values by key. Numbers and true/false are kept as the text they read as.
using ConfigValues = std::map<std::string, std::string, std::less<>>;

class RemoteConfigService {
public:
    using CompletionHandler = std::function<void(const ConfigResponse&)>;
    virtual ~RemoteConfigService() = default;
    // Every handler runs, in the order added, on the main thread when a fetch completes.
    virtual void add_completion_handler(CompletionHandler handler) = 0;
    // Starts a fetch; a fetch already running is not started twice (its completion reports).
    virtual void fetch() = 0;
    // The value of `key` from the last completed fetch, or `default_value`. Main thread.
    virtual std::string get_string(std::string_view key,
                                   std::string_view default_value = {}) const = 0;
};

// Hands a function to the main thread (the app passes one that calls World::post).
using MainThreadPoster = std::function<void(std::function<void()>)>;

class RemoteConfig final : public RemoteConfigService {
public:
    inline static constexpr const char* kFileName = "remote_config.json";
    inline static constexpr std::size_t kMaxBodyBytes = std::size_t{256} * 1024;

    // `data_dir` holds the saved copy; it is not created here. `post_to_main` must be callable
    // from any thread and outlive this object.
    RemoteConfig(std::filesystem::path data_dir, MainThreadPoster post_to_main,
                 RemoteConfigSettings settings = {});
    // Abandons a running fetch at once: its completion never runs, and its thread is woken out
    // of any wait on the network, then joined (or left to end by itself if it does not).
    ~RemoteConfig() override;
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    void add_completion_handler(CompletionHandler handler) override;
    void fetch() override;
    std::string get_string(std::string_view key,
                           std::string_view default_value = {}) const override;

    bool fetching() const { return fetching_; }
    std::optional<ConfigOrigin> last_origin() const { return last_origin_; }
    const ConfigValues& values() const { return values_; }
    const RemoteConfigSettings& settings() const { return settings_; }
    const std::filesystem::path& file() const { return file_; }

    // What a fetch thread hands back to the main thread.
    struct Outcome {
        ConfigOrigin origin = ConfigOrigin::Default;
        ConfigValues values;
        std::string warning;  // one line, empty when all went well
    };

private:
    struct Link {  // lets a posted completion find out whether its client still exists
        RemoteConfig* owner = nullptr;
    };
    struct Fetch;
    void complete(Outcome outcome);
    void join_thread();

    std::filesystem::path data_dir_;
    std::filesystem::path file_;  // data_dir_ / kFileName
    MainThreadPoster post_to_main_;
    RemoteConfigSettings settings_;
    std::vector<CompletionHandler> handlers_;
    ConfigValues values_;
    std::optional<ConfigOrigin> last_origin_;
    bool fetching_ = false;
    std::shared_ptr<Link> link_;
    std::shared_ptr<Fetch> fetch_;  // shared with the running fetch's thread
    std::thread thread_;
};

// Reads a fetched body: a JSON object; its texts, numbers and true/false are the values, and
// objects, arrays and nulls are left out. On any other body returns nothing and says why in
// `why`. A number beyond the range of a double is left out too, and then `why` says so.
std::optional<ConfigValues> parse_config_values(std::string_view body, std::string& why);

// Reads the "remote_config" section of a settings file into `settings`:
//     {"remote_config": {"url": "https://example.org/zb.json", "timeout_seconds": 5}}
// Other sections are someone else's. A missing file changes nothing and returns true; a file
// that cannot be read or understood changes nothing, logs one warning and returns false.
bool read_remote_config_settings(const std::filesystem::path& file, RemoteConfigSettings& settings);

}  // namespace platform
