// The two sound switches of the settings panel and the menu music. Gives both switches "on" on
// the first start of an installation, shows the stored state and writes every change at once.
// "sound" gates only the button clicks of the screens; "music" gates this menu music (and the
// mission music, which enemy spawning starts).
#pragma once

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/ui.h"

namespace game {

class SoundController : public engine::Component {
public:
    engine::Toggle* music = nullptr;       // music switch
    engine::AudioSource* Musix = nullptr;  // the menu music
    engine::Toggle* sound = nullptr;       // button-sound switch

    void ToggleMusic();  // change handler of `music`
    void ToggleSound();  // change handler of `sound`
    void CheckSoundToggle();

    // Both handlers are hooked to their toggles here, so a scene only wires the fields.
    void awake() override;
};

}  // namespace game
