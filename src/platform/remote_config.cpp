/*
 * Turns a configured address into a map of text values. fetch() checks the address and starts a
 * thread that runs the request, parses the body and saves it; the resulting Outcome then travels
 * through the poster to complete(), which swaps the values in and calls the handlers. Two shared
 * objects can outlive the client: Link tells a queued completion whether its client still exists,
 * and Fetch carries the mutex, the flags and the wake-up pipe between client and thread. The
 * thread works on copies and touches no member of the client. Those members have no lock, so
 * fetch(), complete() and the destructor belong on the main thread.
 */
#include "platform/remote_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "platform/http_get.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Remote bytes and file contents go into log lines only through this: short and printable.
std::string printable(std::string_view s, std::size_t max = 40) {
    std::string out;
    for (char c : s.substr(0, max)) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be negative.
        // Each such byte becomes its own question mark, so a two-byte UTF-8 letter shows as two.
        auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u >= 0x7f) ? '?' : c;
    }
    if (s.size() > max) out += "...";
    return out;
}

struct Address : HttpAddress {
    std::string shown;  // for log lines: no query, which may carry a key
};

// Splits the URL by hand into scheme, authority and target. On failure it returns nothing and sets
// why to a phrase that fetch() puts in brackets into its warning; on success why is left
// untouched.
std::optional<Address> parse_address(std::string_view url, std::string& why) {
    // Blanks and control characters must go first, because host and target end up in a request
    // made of text lines, where a line break would start a new line.
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) {
            why = "it holds a blank or a control character";
            return std::nullopt;
        }
    }
    Address a;
    std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        why = "it has no scheme";
        return std::nullopt;
    }
    std::string scheme(url.substr(0, scheme_end));
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "https")
        a.https = true;
    else if (scheme != "http") {
        why = "only http and https are fetched";
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme_end + 3);
    // A fragment is for the client's own use and is not part of a request, so it is cut before the
    // authority and target are split.
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    // A query may follow the host without a slash: in host?x=1 the authority ends at the question
    // mark, and the target ?x=1 becomes /?x=1 further down.
    std::size_t auth_end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, auth_end);
    std::string_view target = auth_end == std::string_view::npos ? "" : rest.substr(auth_end);
    if (authority.find('@') != std::string_view::npos) {
        why = "names and passwords in the address are not supported";
        return std::nullopt;
    }
    // port stays empty unless a colon introduces one; an empty port, as in "host:", means the
    // default of the scheme.
    std::string_view host = authority, port;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            why = "its IPv6 host has no closing bracket";
            return std::nullopt;
        }
        // For [::1]:8080 the closing bracket is at 4, so the host is ::1, the rest is :8080 and
        // the port text is 8080. The brackets have to be handled before any search for a colon,
        // since the address itself is full of them.
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                why = "text follows its IPv6 host";
                return std::nullopt;
            }
            port = after.substr(1);
        }
    } else if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) {
        why = "it has no host";
        return std::nullopt;
    }
    a.host = std::string(host);
    a.port = a.https ? 443 : 80;
    if (!port.empty()) {
        int p = 0;
        for (char c : port) {
            // Testing p before it is multiplied keeps the int from overflowing on a long run of
            // digits: 99999999 reaches 99999 after five digits and is turned to -1 at the sixth. A
            // five-digit value such as 65536 leaves the loop whole and fails the range test below.
            if (!std::isdigit(static_cast<unsigned char>(c)) || p > 65535) {
                p = -1;
                break;
            }
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) {
            why = "its port is not a number from 1 to 65535";
            return std::nullopt;
        }
        a.port = p;
    }
    a.target = target.empty() ? "/" : std::string(target);
    if (a.target.front() == '?') a.target = "/" + a.target;
    std::string_view path = std::string_view(a.target).substr(0, a.target.find('?'));
    bool v6 = a.host.find(':') != std::string::npos;
    // The port is spelled out even when it is the default, and an IPv6 host, known by its colon,
    // gets its brackets back so that the port can be told apart.
    a.shown = scheme + "://" + (v6 ? "[" + a.host + "]" : a.host) + ":" + std::to_string(a.port) +
              std::string(path);
    return a;
}

// Three results to tell apart: values; nothing with exists false, when there is no saved copy;
// nothing with exists true and a reason in why. Even with values, why may hold a note from
// parse_config_values about numbers left out.
std::optional<ConfigValues> read_values_file(const std::filesystem::path& file, bool& exists,
                                             std::string& why) {
    std::error_code ec;
    exists = std::filesystem::exists(file, ec);
    if (!exists) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "it cannot be opened";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse_config_values(ss.str(), why);
}

// Writes the values next to the saved copy and renames over it, so a reader only ever sees a
// whole file: the old one or the new one.
bool write_values_file(const std::filesystem::path& file, const ConfigValues& values,
                       std::string& why) {
    // All values are written as JSON strings, numbers and true/false included. They read back as
    // the same text, so a cached session sees what the remote one saw.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : values)
        j[k] = v;
    // The replace handler puts a replacement character where a string is not valid UTF-8; the
    // default handler would throw.
    std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The temporary file sits in the same directory because a rename cannot cross file systems.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = "the temporary file cannot be created";
            return false;
        }
        out.write(text.data(), std::streamsize(text.size()));
        // Flushing before the test brings out errors, such as a full disk, that would otherwise
        // stay hidden in the buffer. The enclosing block then closes the file before it is
        // renamed.
        out.flush();
        if (!out) {
            why = "the temporary file cannot be written";
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is taken first, since the removal below reuses ec and overwrites it.
        why = ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Everything the thread needs, held by value, so that it can go on after the client is destroyed.
struct FetchJob {
    Address address;
    std::chrono::milliseconds timeout;
    std::filesystem::path file;
};

// The values of the saved copy after a failed fetch, with the end of the warning line.
RemoteConfig::Outcome fall_back(const std::filesystem::path& file, std::string warning) {
    RemoteConfig::Outcome out;
    bool exists = false;
    std::string why;
    if (auto values = read_values_file(file, exists, why)) {
        out.origin = ConfigOrigin::Cached;
        out.values = std::move(*values);
        out.warning = warning + "; using the values saved by an earlier session";
        if (!why.empty()) out.warning += " (" + why + ")";
    } else if (exists) {
        out.warning = warning + "; the saved copy " + file.string() + " is no use either (" + why +
                      "); using default values";
    } else {
        out.warning = warning + "; using default values";
    }
    return out;
}

// Runs on the fetch thread. Any fault, any status but 200 and any unusable body end in fall_back;
// only a parsed object reaches the end and is saved. An empty object counts as success and yields
// no values. The timeout is counted from this call, not from fetch().
RemoteConfig::Outcome run_fetch(const FetchJob& job, int wake_fd, const std::atomic<bool>& gone) {
    const Address& a = job.address;
    HttpLimits limits;
    limits.max_body_bytes = RemoteConfig::kMaxBodyBytes;
    HttpAnswer res = http_get(a, Clock::now() + job.timeout, wake_fd, limits);
    const std::string what = "Remote config: [fetch] GET " + a.shown;
    switch (res.fault) {
        case HttpAnswer::Fault::none:
            break;
        case HttpAnswer::Fault::too_big:
            return fall_back(
                job.file, "Remote config: [body] the answer from " + a.shown + " is larger than " +
                              std::to_string(RemoteConfig::kMaxBodyBytes / 1024) + " KiB");
        case HttpAnswer::Fault::late:
            return fall_back(job.file, what + " got no whole answer within " +
                                           std::to_string(job.timeout.count()) + " ms");
        case HttpAnswer::Fault::headers:
            return fall_back(job.file, what + " refused: " + res.why);
        default:
            return fall_back(job.file, what + " failed: " + printable(res.why, 120));
    }
    if (res.status != 200)
        return fall_back(job.file, what + " answered HTTP " + std::to_string(res.status));

    std::string why;
    std::optional<ConfigValues> values = parse_config_values(res.body, why);
    if (!values)
        return fall_back(job.file, "Remote config: [body] the answer from " + a.shown +
                                       " is not a JSON object of values (" + why + ")");
    RemoteConfig::Outcome out;
    out.origin = ConfigOrigin::Remote;
    // A non-empty why beside values is the note about numbers beyond range, so it becomes a
    // warning while the origin stays Remote.
    out.values = std::move(*values);
    if (!why.empty()) out.warning = "Remote config: [body] the answer from " + a.shown + " " + why;
    if (gone.load()) return out;  // the game is quitting: the file is left as it was
    std::string cache_why;
    // A failed save costs only the cache: the outcome keeps its values and origin, and the warning
    // is added to one that may already be there.
    if (!write_values_file(job.file, out.values, cache_why)) {
        if (!out.warning.empty()) out.warning += "; ";
        out.warning += "Remote config: [cache] " + job.file.string() + " cannot be written (" +
                       cache_why + "); the new values last only this session";
    }
    return out;
}

// nlohmann refuses a whole document over one number no double can hold (1e999). Such numbers
// are blanked to null first, the same length so byte offsets in errors stay true, and counted.
std::size_t blank_numbers_beyond_range(std::string& text) {
    std::size_t count = 0;
    bool in_string = false;
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped character, so an escaped quote does not end the string. Digits
            // inside strings are never looked at: "1e999" in quotes stays text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && !digit(i)) continue;
        // A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
        std::size_t j = i + (c == '-');
        if (!digit(j)) continue;
        if (text[j] == '0')
            ++j;
        else
            while (digit(j))
                ++j;
        if (j < text.size() && text[j] == '.' && digit(j + 1))
            for (++j; digit(j); ++j) {
            }
        // The exponent joins the token only if a digit follows it. In a malformed "1e" the token
        // is just 1, and the parser reports the error later.
        if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
            std::size_t k = j + 1;
            if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
            if (digit(k)) {
                for (j = k; digit(j); ++j) {
                }
            }
        }
        const std::string token = text.substr(i, j - i);
        if (std::isinf(std::strtod(token.c_str(), nullptr))) {
            // 1e999 becomes "null" and one blank. The subtraction cannot wrap: the shortest number
            // that overflows a double has five characters, as in 9e308.
            text.replace(i, j - i, "null" + std::string(token.size() - 4, ' '));
            ++count;
        }
        // Steps to the last character of the token, so the loop's own increment lands just after
        // it.
        i = j - 1;
    }
    return count;
}

}  // namespace

// Serves both the fetched body and the saved copy. why is cleared first because it has two uses:
// the reason when nothing is returned, and a note beside the values when numbers were left out.
std::optional<ConfigValues> parse_config_values(std::string_view body, std::string& why) {
    why.clear();
    std::string text(body);
    // Counts such numbers anywhere in the document, also inside nested objects and arrays that are
    // left out anyway.
    const std::size_t beyond_range = blank_numbers_beyond_range(text);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        why = "not JSON: error at byte " + std::to_string(e.byte);
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        why = "not JSON: " + printable(e.what(), 80);
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = std::string("a JSON ") + j.type_name() + ", not an object";
        return std::nullopt;
    }
    // Objects, arrays and nulls are someone else's settings: left out, whatever they hold.
    ConfigValues values;
    // Numbers are stored as the library prints the parsed value, not as they were typed: 1.50
    // becomes 1.5. Blanked numbers are null by now and match no branch.
    for (const auto& [key, v] : j.items()) {
        if (v.is_string())
            values[key] = v.get<std::string>();
        else if (v.is_boolean())
            values[key] = v.get<bool>() ? "true" : "false";
        else if (v.is_number())
            values[key] = v.dump();
    }
    if (beyond_range > 0)
        why = "holds " + std::to_string(beyond_range) +
              (beyond_range == 1 ? " number" : " numbers") +
              " beyond the range of a double; left out";
    return values;
}

bool read_remote_config_settings(const std::filesystem::path& file,
                                 RemoteConfigSettings& settings) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    auto fail = [&](const std::string& why) {
        engine::log::warning(
            "Settings: [remote_config] {} {}; remote configuration keeps its defaults",
            file.string(), why);
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be read");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        return fail("is not JSON (error at byte " + std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {  // a number beyond the range of a double
        return fail("is not JSON (a number beyond the range of a double)");
    }
    if (!j.is_object()) return fail("is not a JSON object");
    auto section = j.find("remote_config");
    if (section == j.end()) return true;
    if (!section->is_object()) return fail("has a \"remote_config\" that is not an object");
    // Changes are gathered in a copy and moved over at the end, so a good url followed by a bad
    // timeout leaves settings untouched.
    RemoteConfigSettings next = settings;
    if (auto url = section->find("url"); url != section->end()) {
        if (!url->is_string()) return fail("has a \"remote_config.url\" that is not a text");
        next.url = url->get<std::string>();
    }
    if (auto t = section->find("timeout_seconds"); t != section->end()) {
        // The type test comes first because get would throw on a text. A value of 0.25 passes and
        // is rounded to 250 ms below.
        if (!t->is_number() || !(t->get<double>() > 0) || t->get<double>() > 120)
            return fail(
                "has a \"remote_config.timeout_seconds\" that is not a number above 0 "
                "and at most 120");
        next.timeout = std::chrono::milliseconds(std::llround(t->get<double>() * 1000));
    }
    settings = std::move(next);
    return true;
}

// What a fetch thread shares with its client. The client may go first (the game quits): the
// thread then posts nothing, and whichever of the two lets go last frees this.
struct RemoteConfig::Fetch {
    std::mutex mutex;
    std::condition_variable ended_cv;
    bool abandoned = false;  // the client has gone: post nothing
    bool ended = false;      // the thread has nothing left to do
    std::atomic<bool> gone{false};
    int wake[2] = {-1, -1};  // a byte written to wake[1] ends every wait of the request

    Fetch() {
        // Non-blocking, so the destructor's write cannot hang; close-on-exec, so a started program
        // does not inherit the pipe. If the pipe cannot be made, -1 tells http_get there is no
        // wake-up and the deadline alone ends the request.
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    }
    ~Fetch() {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptors a second time.
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;
};

RemoteConfig::RemoteConfig(std::filesystem::path data_dir, MainThreadPoster post_to_main,
                           RemoteConfigSettings settings)
    : data_dir_(std::move(data_dir)),
      file_(data_dir_ / kFileName),
      post_to_main_(std::move(post_to_main)),
      settings_(std::move(settings)),
      link_(std::make_shared<Link>(Link{this})) {
    assert(post_to_main_ && "RemoteConfig needs a way to reach the main thread");
}

// Must run on the main thread: link_->owner is a plain pointer that queued completions read there.
RemoteConfig::~RemoteConfig() {
    link_->owner = nullptr;  // a completion still queued for the main thread does nothing
    if (!thread_.joinable()) return;
    // Quitting never waits on the network: the request is woken out of whatever it waits for
    // and posts nothing. A thread that has not ended in a moment is left to end on its own.
    std::unique_lock lock(fetch_->mutex);
    fetch_->abandoned = true;
    fetch_->gone = true;
    if (fetch_->wake[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(fetch_->wake[1], "q", 1);
    }
    // Waiting releases the mutex, which the thread needs to set ended. If it ended earlier, the
    // predicate is already true and there is no wait.
    bool ended = fetch_->ended_cv.wait_for(lock, std::chrono::milliseconds(500),
                                           [this] { return fetch_->ended; });
    lock.unlock();
    if (ended)
        thread_.join();
    else
        thread_.detach();
}

// Needed before thread_ is assigned again, as assigning to a joinable std::thread terminates the
// program. Fetches that ended without a thread leave nothing to join.
void RemoteConfig::join_thread() {
    if (thread_.joinable()) thread_.join();
}

void RemoteConfig::add_completion_handler(CompletionHandler handler) {
    // An empty function is dropped here because calling it in complete() would throw.
    if (handler) handlers_.push_back(std::move(handler));
}

std::string RemoteConfig::get_string(std::string_view key, std::string_view default_value) const {
    // A key stored with an empty text returns that text, not the default. The result is a copy, so
    // it outlives the next change of values_.
    auto it = values_.find(key);
    return it == values_.end() ? std::string(default_value) : it->second;
}

void RemoteConfig::fetch() {
    if (fetching_) {
        engine::log::info("Remote config: a fetch is already running; it reports when done");
        return;
    }
    join_thread();  // the previous fetch has reported, so its thread is done
    fetching_ = true;
    // Captures the link and a copy of the poster rather than this, so it can be called from the
    // thread when the client is gone. The owner is looked at only once the function runs on the
    // main thread.
    auto post_outcome = [link = link_, post = post_to_main_](Outcome outcome) {
        post([link, outcome = std::move(outcome)]() mutable {
            if (link->owner) link->owner->complete(std::move(outcome));
        });
    };
    if (settings_.url.empty()) {
        engine::log::info("Remote config: no address set; using default values");
        // Goes through the poster like any other outcome, so handlers run and fetching_ is
        // cleared. It carries no values and does not read the saved copy.
        post_outcome(Outcome{});
        return;
    }
    std::string why;
    std::optional<Address> address = parse_address(settings_.url, why);
    if (!address) {
        // The saved copy is still worth reading: it came from an address that once worked.
        post_outcome(fall_back(file_,
                               "Remote config: [address] the configured address is not "
                               "usable (" +
                                   why + ")"));
        return;
    }
    FetchJob job{std::move(*address), settings_.timeout, file_};
    fetch_ = std::make_shared<Fetch>();
    // The poster is wrapped in std::function so that it can be set to nullptr at the end, which a
    // lambda does not allow. The captured fetch keeps the pipe open even if the client has
    // detached the thread.
    thread_ = std::thread([job = std::move(job), fetch = fetch_,
                           post = std::function<void(Outcome)>(std::move(post_outcome))]() mutable {
        Outcome outcome = run_fetch(job, fetch->wake[0], fetch->gone);
        // Held over both the test and the post: the destructor sets abandoned under the same
        // mutex, so no post can start after that. One queued just before finds owner null.
        std::lock_guard lock(fetch->mutex);
        if (!fetch->abandoned) post(std::move(outcome));
        // Let go of the poster (and what it holds of the game) before saying so.
        post = nullptr;
        fetch->ended = true;
        fetch->ended_cv.notify_all();
    });
}

void RemoteConfig::complete(Outcome outcome) {
    // Cleared before the handlers run, so that a handler can start the next fetch; the values are
    // in place by then too, so get_string gives the new ones.
    fetching_ = false;
    if (!outcome.warning.empty()) engine::log::warning("{}", outcome.warning);
    if (outcome.origin == ConfigOrigin::Remote)
        engine::log::info("Remote config: {} values fetched", outcome.values.size());
    values_ = std::move(outcome.values);
    last_origin_ = outcome.origin;
    const ConfigResponse response{outcome.origin};
    // By index over the handlers there were: a handler may add another.
    const std::size_t n = handlers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy, because a handler that adds another may make the vector reallocate and destroy
        // the function while it is running. The one added is first called at the next completion.
        CompletionHandler h = handlers_[i];
        h(response);
    }
}

}  // namespace platform
