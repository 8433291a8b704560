#include "content/splash_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/ui_kit.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/loading.h"
#include "game/frontend/loading_splash.h"

namespace content {

using namespace engine;

namespace {

// A white ring with a quarter cut out, soft at the edges; tinted by the image colour.
TextureId spinner_texture(Textures& textures) {
    constexpr const char* kName = "loading_ring";
    if (TextureId id = textures.find(kName)) return id;
    constexpr int n = 64;
    std::vector<std::uint8_t> rgba(n * n * 4, 255);
    const float centre = (n - 1) * 0.5f, outer = n * 0.5f - 1, inner = outer * 0.62f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = float(x) - centre, dy = float(y) - centre;
            float r = std::sqrt(dx * dx + dy * dy);
            float edge = std::clamp(std::min(outer - r, r - inner), 0.0f, 1.0f);
            bool gap = dx > 0 && dy < 0;  // the cut-out quarter shows the turn
            // the ring fades towards the gap, like a comet tail
            float a = std::atan2(dy, dx);
            float tail = gap ? 0.0f : 0.35f + 0.65f * float((a + 3.14159265f) / (2 * 3.14159265f));
            rgba[std::size_t(y * n + x) * 4 + 3] = std::uint8_t(255.0f * edge * tail);
        }
    return textures.put(kName, n, n, std::move(rgba));
}

}  // namespace

GameObject& loading_spinner(Scene& s, GameObject& parent, const char* name, float size) {
    Image& img = ui::image(s, parent, name, Anchor::centre, {0, 0}, {size, size}, ui::kAccent);
    img.sprite = spinner_texture(s.world().textures());
    img.game_object().add<game::Loading>();
    return img.game_object();
}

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
    loading_spinner(s, spinner_area, "LoadingSpinner", 84);

    ui::image(s, back, "LoadingBarBack", Anchor::bottom, {0, -110}, {760, 26}, rgb(0, 0, 0, 170));
    Image& bar =
        ui::image(s, back, "LoadingBar", Anchor::bottom, {0, -114}, {752, 18}, ui::kButtonColour);
    bar.fill = Image::Fill::horizontal;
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
