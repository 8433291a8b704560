// The play-time counter: adds up the game time spent in the scenes that carry it, across runs,
// and reports the total to analytics when the back or Home key goes down.
// The total reaches the store only on those keys; time counted since the last press is lost
// when the scene ends any other way, and the next enable starts from the stored value.
#pragma once

#include <string>

#include "engine/component.h"

namespace game {

// The play time as the analytics event spells it: "0" + whole minutes + ":" + seconds, the
// seconds with a leading 0 below 10 (125 s -> "02:05", 600 s -> "010:00").
std::string play_time_text(float seconds);

class Timer : public engine::Component {
public:
    float gameplaytime = 0.0f;  // seconds played, scaled time, so pauses do not count
    std::string strtime;        // gameplaytime as play_time_text, refreshed every frame

    void on_enable() override;
    void update() override;

private:
    void save_and_report();
};

}  // namespace game
