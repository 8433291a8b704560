/*
 * Lays out the boot splash and hands its loading bar and settings to a LoadingSplash component,
 * which does the rest. Everything visible hangs under one background panel, while the component
 * sits on an object of its own. One overload takes settings and returns the component; the other
 * uses the defaults and drops the result.
 */
#include "content/splash_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/ui_kit.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/loading_splash.h"

namespace content {

using namespace engine;

void build_splash_scene(Scene& scene) {
    build_splash_scene(scene, SplashSettings{});
}

game::LoadingSplash& build_splash_scene(Scene& s, const SplashSettings& settings) {
    GameObject& cam = s.create("Main Camera");
    cam.add<Camera>().clear_colour = rgb(8, 10, 14);

    GameObject& canvas = ui::canvas(s, "SplashCanvas");
    GameObject& back =
        ui::panel(s, canvas, "SplashBackground", Anchor::stretch, {0, 0}, {0, 0}, rgb(10, 14, 20));
    // A band of colour behind the title, in the game's orange.
    ui::image(s, back, "TitleBand", Anchor::centre, {0, -110}, {1280, 170}, rgb(196, 120, 28, 60));
    Text& title =
        ui::text(s, back, "Title", "ZONE BREACH", Anchor::centre, {0, -120}, {1100, 140}, 112);
    title.bold = true;
    title.colour = ui::kAccent;
    ui::text(s, back, "Tagline", "COUNTER-TERRORIST OPERATIONS", Anchor::centre, {0, -30},
             {900, 50}, 30)
        .colour = rgb(200, 205, 210);

    GameObject& spinner_area =
        ui::group(s, back, "SpinnerArea", Anchor::centre, {0, 110}, {90, 90});
    ui::loading_spinner(s, spinner_area, "LoadingSpinner", 84);

    ui::image(s, back, "LoadingBarBack", Anchor::bottom, {0, -110}, {760, 26}, rgb(0, 0, 0, 170));
    // The bar is 8 units smaller than its backing each way and sits 4 units higher, which leaves
    // an even border of 4 units around it.
    Image& bar =
        ui::image(s, back, "LoadingBar", Anchor::bottom, {0, -114}, {752, 18}, ui::kButtonColour);
    bar.fill = Image::Fill::horizontal;
    // Starts empty; the splash component gets a pointer to this image as its loading bar.
    bar.fill_amount = 0.0f;
    ui::text(s, back, "LoadingText", "Loading...", Anchor::bottom, {0, -58}, {400, 40}, 26);

    GameObject& o = s.create("LoadingSplash");
    auto& splash = o.add<game::LoadingSplash>();
    splash.loadingbar = &bar;
    splash.loadingTime = settings.loadingTime;
    splash.isTest = settings.isTest;
    return splash;
}

}  // namespace content
