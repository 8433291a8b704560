#include "game/mission/hud/arrow_pointing.h"

#include "engine/game_object.h"
#include "engine/scroll_view.h"

namespace game {

void ArrowPointing::show(bool up, bool down) {
    if (upArrow) upArrow->set_active(up);
    if (downArrow) downArrow->set_active(down);
}

void ArrowPointing::show_at_start(float v) {
    // At the top only down leads anywhere; anywhere else the hint starts with the up arrow.
    if (v == 1.0f)
        show(false, true);
    else if (v >= 0.0f && v < 1.0f)
        show(true, false);
}

void ArrowPointing::show_for(float v) {
    // 0.8, 0.7 and 0.3 are compared as doubles, 0.25 as a float: a value of 0.3f (a little over
    // 0.3) shows both arrows, 0.7f (a little under 0.7) too.
    const double d = v;
    if (d >= 0.8)
        show(false, true);
    else if (d > 0.3 && d < 0.7)
        show(true, true);
    else if (v < 0.25f)
        show(true, false);
}

void ArrowPointing::start() {
    if (scrollBar) show_at_start(scrollBar->value());
}

void ArrowPointing::update() {
    if (scrollBar) show_for(scrollBar->value());
}

}  // namespace game
