// The headless twin of the window: no window, a fixed time step, input only from scripts and
// tests, every sound recorded. A renderer can be attached for screenshots (offscreen GL).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/platform.h"
#include "engine/time.h"

namespace engine {

struct HeadlessOptions {
    glm::ivec2 size{1280, 720};
    double step_seconds = kFixedStepSeconds;
    float dpi = 96.0f;
};

class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(HeadlessOptions options = {}) : options_(options) {}

    bool headless() const override { return true; }
    void poll(Input& input, PlatformEvents& events) override;
    double frame_seconds() override { return options_.step_seconds; }
    glm::ivec2 screen_size() const override { return options_.size; }
    float dpi() const override { return options_.dpi; }
    Renderer* renderer() override { return renderer_.get(); }
    AudioDevice& audio() override { return audio_; }
    bool open_url(const std::string& url) override;
    void rumble(float strength, double seconds) override {
        rumbles_.push_back({strength, seconds});
    }

    void set_renderer(std::unique_ptr<Renderer> r) { renderer_ = std::move(r); }
    void set_size(glm::ivec2 size) { options_.size = size; }
    RecordingAudio& recorded_audio() { return audio_; }
    const std::vector<std::string>& opened_urls() const { return urls_; }
    struct Rumble {
        float strength;
        double seconds;
    };
    const std::vector<Rumble>& rumbles() const { return rumbles_; }
    // Tests: the next poll reports these, as the system would.
    void send_background() { background_ = true; }
    void send_quit() { quit_ = true; }

private:
    HeadlessOptions options_;
    std::unique_ptr<Renderer> renderer_;
    RecordingAudio audio_;
    std::vector<std::string> urls_;
    std::vector<Rumble> rumbles_;
    bool background_ = false;
    bool quit_ = false;
};

}  // namespace engine
