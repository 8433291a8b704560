// The advertising component: holds the rewarded-video network's game id and test-mode flag. It
// lives in the world's overlay for the whole run, so the id is read once, when the app starts.
//
// On the first start on a device ("start" is 0) it writes its built-in game id to "OrvexId" and
// sets "start" to 1; every start then reads the id back from "OrvexId", where the remote settings
// may have put a newer one during an earlier run.
#pragma once

#include <string>

#include "engine/component.h"

namespace game {

// This game's id on the rewarded-video network, stored on a device's first start.
inline constexpr const char* kBuiltInGameId = "5937204";

class AdsScript : public engine::Component {
public:
    std::string builtInGameId = kBuiltInGameId;  // a setting: this game's id on the network
    bool isTest = false;                         // a setting: initialise the network in test mode

    // The id read back from the store; loads it first if that has not happened yet.
    const std::string& gameId();
    // Seeds the store on a first start, then reads the id back. Runs once; later calls are free.
    void LoadIds();

    void awake() override { LoadIds(); }

private:
    std::string gameId_;
    bool loaded_ = false;
};

}  // namespace game
