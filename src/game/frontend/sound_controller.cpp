#include "game/frontend/sound_controller.h"

#include "engine/world.h"
#include "game/state/keys.h"

namespace game {

void SoundController::awake() {
    engine::Prefs& p = world().prefs();
    // First start of an installation: both switches on, once; the guards are never cleared.
    if (get(p, keys::music_first) == 0) {
        set(p, keys::music, 1);
        set(p, keys::music_first, 1);
    }
    if (get(p, keys::sound_first) == 0) {
        set(p, keys::sound, 1);
        set(p, keys::sound_first, 1);
    }
    if (music) music->on_value_changed.push_back([this](bool) { ToggleMusic(); });
    if (sound) sound->on_value_changed.push_back([this](bool) { ToggleSound(); });

    CheckSoundToggle();
    // Setting a toggle from code may run its handler, which writes back the value just read.
    if (get(p, keys::music) == 1) {
        if (music) music->set_is_on(true);
        if (Musix) Musix->play();
    } else {
        if (music) music->set_is_on(false);
        if (Musix) Musix->stop();
    }
}

void SoundController::CheckSoundToggle() {
    if (sound) sound->set_is_on(get(world().prefs(), keys::sound) == 1);
}

void SoundController::ToggleMusic() {
    if (!music) return;
    engine::Prefs& p = world().prefs();
    if (music->is_on()) {
        set(p, keys::music, 1);
        if (Musix && !Musix->is_playing()) {
            if (Musix->is_paused())
                Musix->unpause();
            else
                Musix->play();
        }
    } else {
        set(p, keys::music, 0);
        if (Musix) Musix->pause();
    }
}

void SoundController::ToggleSound() {
    if (sound) set(world().prefs(), keys::sound, sound->is_on() ? 1 : 0);
}

}  // namespace game
