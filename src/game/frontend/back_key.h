// The phone's back key (Escape on a desktop) as the screen's own way back: it presses the first
// shown button of its list, so an open dialog closes before its screen goes back. With nothing
// of the list shown, a mission's `pause` button is pressed while play runs, and the app leaving
// the foreground presses that one too.
//
// A gamepad's B is the back key too, but for the pause (in play B crouches); its Start is the
// back key in a mission only: it pauses, and on the pause panel it resumes.
//
// What is shown is taken as it stood when the frame's updates began (the press acts after them),
// so a dialog that a screen opens on the same press is not closed again at once.
#pragma once

#include <vector>

#include "engine/component.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace game {

class BackKey : public engine::Component {
public:
    std::vector<engine::Button*> buttons;       // dialogs first, then the screen's own Back
    std::vector<engine::GameObject*> blockers;  // while one is shown (a loading cover): nothing
    engine::Button* pause = nullptr;            // last, and only while the game runs

    engine::Button* target() const { return ready_; }  // what a press would press now

    void late_update() override;

private:
    engine::Button* pick() const;
    engine::Button* ready_ = nullptr;
};

}  // namespace game
