// An analytics backend that keeps every event name it receives. The game test world installs
// one in its services; a test can install its own over it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/analytics.h"

namespace testing_support {

class RecordingAnalytics : public platform::AnalyticsService {
public:
    void log_event(std::string_view name) override { events.emplace_back(name); }
    void set_collection_enabled(bool enabled) override { collection_enabled = enabled; }
    void check_dependencies(std::function<void(bool)> done) override { done(true); }

    int count(const std::string& name) const {
        return int(std::count(events.begin(), events.end(), name));
    }

    std::vector<std::string> events;
    bool collection_enabled = true;
};

}  // namespace testing_support
