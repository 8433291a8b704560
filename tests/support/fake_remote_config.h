// A remote-configuration service the test completes by hand: it counts fetches, keeps the
// handlers, and answers with the values and the origin the test gives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/remote_config.h"

namespace testing_support {

class FakeRemoteConfig : public platform::RemoteConfigService {
public:
    void add_completion_handler(CompletionHandler h) override { handlers.push_back(std::move(h)); }
    void fetch() override { ++fetches; }
    std::string get_string(std::string_view key, std::string_view def) const override {
        auto it = values.find(key);
        return it == values.end() ? std::string(def) : it->second;
    }
    void complete(platform::ConfigOrigin origin) {
        for (auto& h : handlers)
            h(platform::ConfigResponse{origin});
    }

    std::vector<CompletionHandler> handlers;
    int fetches = 0;
    platform::ConfigValues values;
};

}  // namespace testing_support
