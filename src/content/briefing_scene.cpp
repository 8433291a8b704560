/*
 * Builds the briefing screen in code and wires its widgets, sounds and start button to one
 * LevelObjective component. build_briefing first makes sure a location name is set, because the
 * title line is made from it, then creates the canvas and the screen's widgets, and last the
 * component that gets pointers to them. The location is shared through the static
 * Level_Selection::loadedLevelName, while the level number comes from the world's preferences.
 * build_briefing_scene runs the same build and drops the returned reference.
 */
#include "content/briefing_scene.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/level_objective.h"
#include "game/frontend/level_selection.h"
#include "game/state/keys.h"

namespace content {

using namespace engine;

namespace {

// "My_Scene_Dust" reads "DUST" on screen.
std::string location_title(const std::string& scene) {
    // The prefix is nine characters long; a name without it is kept whole and only changes case.
    std::string t = scene.rfind("My_Scene_", 0) == 0 ? scene.substr(9) : scene;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return t;
}

}  // namespace

void build_briefing_scene(Scene& s) {
    build_briefing(s);
}

game::LevelObjective& build_briefing(Scene& s) {
    using game::Level_Selection;
    // Opened straight from the command line: brief the stored location, as selection would.
    if (Level_Selection::loadedLevelName.empty()) {
        // The stored index is clamped to the table, so -1 gives the first location and a too large
        // value the last one.
        int i = game::get(s.world().prefs(), game::keys::isScene_Selected);
        Level_Selection::loadedLevelName =
            game::kLocations[std::size_t(std::clamp(i, 0, int(game::kLocations.size()) - 1))];
    }
    const int level = game::get(s.world().prefs(), game::keys::SelectLevel);

    GameObject& cam = s.create("Main Camera");
    cam.add<Camera>().clear_colour = rgb(8, 10, 14);
    GameObject& canvas = ui::canvas(s, "BriefingCanvas");
    ui::panel(s, canvas, "BriefingBackground", Anchor::stretch, {0, 0}, {0, 0}, rgb(12, 16, 22));

    // The screen itself: the briefing hides it as the mission scene loads.
    GameObject& screen = ui::group(s, canvas, "LevelObjective", Anchor::stretch, {0, 0}, {0, 0});
    Text& heading = ui::text(s, screen, "BriefingTitle", "MISSION BRIEFING", Anchor::top, {0, 50},
                             {900, 80}, 60);
    heading.bold = true;
    heading.colour = ui::kAccent;
    ui::text(
        s, screen, "BriefingLocation",
        location_title(Level_Selection::loadedLevelName) + "  -  LEVEL " + std::to_string(level),
        Anchor::top, {0, 135}, {900, 50}, 34);
    GameObject& frame = ui::panel(s, screen, "ObjectiveFrame", Anchor::centre, {0, 10}, {1040, 260},
                                  rgb(24, 32, 44, 235));
    ui::text(s, frame, "ObjectiveCaption", "OBJECTIVE", Anchor::top_left, {36, 22}, {400, 44}, 30,
             TextAlign::left)
        .colour = ui::kAccent;
    Text& objective = ui::text(s, frame, "ObjectiveText", "", Anchor::stretch, {0, 30}, {-72, -100},
                               40, TextAlign::left);
    Button& play =
        ui::button(s, screen, "PlayBtn", "START", Anchor::bottom, {0, -70}, {320, 100}, {});

    // Over everything once the start button is pressed; not a child of the screen.
    GameObject& loading = ui::loading_cover(s, canvas, "LoadingPanel", "LoadingText");

    // Both sound sources sit on objects of their own, outside the screen group that gets hidden.
    GameObject& sounds = s.create("BriefingSounds");
    auto& click = sounds.add<AudioSource>();
    click.clip = clips::click();
    GameObject& typing = s.create("TypeSound");
    auto& type = typing.add<AudioSource>();
    type.clip = clips::typing_tick();

    auto& lo = screen.add<game::LevelObjective>();
    lo.objectiveText = &objective;
    lo.btnSound = &click;
    lo.typeSound = &type;
    lo.loading = &loading;
    lo.playBtn = &play;
    // The listener holds a reference to the component, so the component must live as long as the
    // button can be pressed; both belong to the screen group.
    play.add_listener([&lo] { lo.GameStartBtn(); });
    return lo;
}

}  // namespace content
