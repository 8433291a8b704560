#include "content/store_screen.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "content/selection_screen.h"
#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/weapons_selection.h"

namespace content {

using namespace engine;
using game::Weapons_Selection;

namespace {

constexpr const char* kMenuPanelName = "MainMenuPanel";

// The store's stock. Slots 0..3 sit on the assaults tab, 4..7 on the snipers tab.
struct WeaponLook {
    const char* name;
    int barrel, body;  // lengths in sprite pixels
    bool scope;
    unsigned rgb;
};
constexpr WeaponLook kWeapons[] = {
    {"Ranger AR", 16, 22, false, 0x3c4248},    {"Viper Carbine", 12, 20, false, 0x4a5a3a},
    {"Bulldog Rifle", 18, 24, true, 0x5a4632}, {"Hornet SMG", 8, 18, false, 0x2e3440},
    {"Hawk DMR", 22, 22, true, 0x4c5058},      {"Longbow", 28, 22, true, 0x5e5040},
    {"Thunder .50", 30, 26, true, 0x333a33},   {"Ghost Bolt", 26, 20, true, 0x6a6e74},
};
constexpr int kSlotsPerTab = 4;

struct SupplyLook {
    const char* name;
    const char* detail;
    std::int32_t price;
};
// Prices in coins; a level pays about 150 to 400, a coins video 500.
constexpr SupplyLook kSupplies[] = {
    {"Grenade Pack", "+5 grenades", 300},
    {"Health Packs", "+2 health packs", 400},
    {"Supporter Badge", "Thanks the squad. No effect in missions.", 1000},
};

Colour hex(unsigned c) {
    return rgb(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255));
}

// A small RGBA picture drawn in code.
struct Pixels {
    int w, h;
    std::vector<std::uint8_t> rgba;
    Pixels(int width, int height) : w(width), h(height), rgba(std::size_t(width * height * 4), 0) {}
    void rect(int x0, int y0, int rw, int rh, Colour c) {
        for (int y = std::max(0, y0); y < std::min(h, y0 + rh); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x0 + rw); ++x) {
                std::uint8_t* p = &rgba[std::size_t((y * w + x) * 4)];
                p[0] = std::uint8_t(c.r * 255);
                p[1] = std::uint8_t(c.g * 255);
                p[2] = std::uint8_t(c.b * 255);
                p[3] = std::uint8_t(c.a * 255);
            }
    }
    void disc(int cx, int cy, int r, Colour c) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) rect(x, y, 1, 1, c);
    }
    void frame(int t, Colour c) {
        rect(0, 0, w, t, c);
        rect(0, h - t, w, t, c);
        rect(0, 0, t, h, c);
        rect(w - t, 0, t, h, c);
    }
    TextureId put(Textures& textures, const std::string& name) {
        return textures.put(name, w, h, std::move(rgba));
    }
};

// A side view of a rifle: stock, body with magazine and grip, barrel, and a scope on the long ones.
TextureId weapon_sprite(Textures& tx, int i, const WeaponLook& look) {
    Pixels p(64, 24);
    const Colour metal = hex(look.rgb), dark = rgb(24, 26, 30), wood = rgb(120, 84, 50);
    p.rect(2, 9, 12, 6, i % 2 ? metal : wood);         // stock
    p.rect(14, 8, look.body, 7, metal);                // body
    p.rect(14 + look.body / 3, 15, 4, 7, dark);        // magazine
    p.rect(14 + look.body - 8, 15, 3, 5, dark);        // grip
    p.rect(14 + look.body, 10, look.barrel, 3, dark);  // barrel
    if (look.scope) p.rect(16, 4, 14, 4, dark);
    return p.put(tx, "store_weapon_" + std::to_string(i));
}

struct Sprites {
    TextureId tab_off, tab_on, coin, grenade, medkit, badge, video;
};

Sprites make_sprites(Textures& tx) {
    Sprites s{};
    {
        Pixels p(40, 16);
        p.rect(0, 0, 40, 16, ui::kButtonDark);
        p.frame(1, rgb(90, 104, 124));
        s.tab_off = p.put(tx, "store_tab_off");
    }
    {
        Pixels p(40, 16);
        p.rect(0, 0, 40, 16, ui::kButtonColour);
        p.rect(0, 13, 40, 3, ui::kAccent);
        s.tab_on = p.put(tx, "store_tab_on");
    }
    {
        Pixels p(16, 16);
        p.disc(8, 8, 7, rgb(200, 150, 30));
        p.disc(8, 8, 5, ui::kAccent);
        p.rect(7, 5, 2, 6, rgb(200, 150, 30));
        s.coin = p.put(tx, "store_coin");
    }
    {
        Pixels p(24, 24);
        p.disc(12, 14, 8, rgb(70, 90, 60));
        p.rect(9, 3, 6, 4, rgb(150, 150, 150));
        p.rect(15, 4, 6, 2, rgb(150, 150, 150));  // lever
        s.grenade = p.put(tx, "store_grenade");
    }
    {
        Pixels p(24, 24);
        p.rect(2, 5, 20, 16, rgb(236, 236, 236));
        p.rect(9, 2, 6, 4, rgb(180, 180, 180));
        p.rect(10, 8, 4, 10, rgb(210, 40, 40));
        p.rect(7, 11, 10, 4, rgb(210, 40, 40));
        s.medkit = p.put(tx, "store_medkit");
    }
    {
        Pixels p(24, 24);
        p.disc(12, 12, 10, rgb(60, 90, 160));
        p.disc(12, 12, 7, rgb(230, 200, 90));
        p.rect(11, 6, 2, 12, rgb(60, 90, 160));
        p.rect(6, 11, 12, 2, rgb(60, 90, 160));
        s.badge = p.put(tx, "store_badge");
    }
    {
        Pixels p(24, 24);
        p.rect(1, 4, 22, 16, rgb(40, 44, 52));
        for (int y = 0; y < 8; ++y)
            p.rect(9, 8 + y, y < 4 ? y + 1 : 8 - y, 1, rgb(240, 240, 240));  // play mark
        s.video = p.put(tx, "store_video");
    }
    return s;
}

// The price with its coin; the returned text is the label the store hides or rewrites.
Text& price_label(Scene& s, GameObject& parent, const std::string& name, const std::string& value,
                  glm::vec2 pos, TextureId coin) {
    Text& t = ui::text(s, parent, name, value, Anchor::top, pos, {200, 40}, 30);
    t.colour = ui::kAccent;
    ui::image(s, t.game_object(), name + "Coin", Anchor::left, {0, 0}, {32, 32}, Colour{1.0f})
        .sprite = coin;
    return t;
}

// A dialog over the store with a message and a close button.
GameObject& dialog(Scene& s, GameObject& parent, const std::string& name, const std::string& title,
                   const std::string& message, const std::string& close,
                   std::function<void()> on_close) {
    GameObject& dim =
        ui::panel(s, parent, name, Anchor::stretch, {0, 0}, {0, 0}, rgb(0, 0, 0, 160));
    GameObject& box =
        ui::panel(s, dim, name + "Box", Anchor::centre, {0, 0}, {640, 340}, rgb(28, 36, 48, 250));
    Text& t = ui::text(s, box, name + "Title", title, Anchor::top, {0, 24}, {580, 56}, 42);
    t.bold = true;
    t.colour = ui::kAccent;
    ui::text(s, box, name + "Text", message, Anchor::top, {0, 104}, {580, 90}, 30);
    ui::button(s, box, close, "OK", Anchor::bottom, {0, -28}, {220, 80}, std::move(on_close));
    dim.set_active(false);
    return dim;
}

}  // namespace

Weapons_Selection& build_store_panel(Scene& s, GameObject& canvas) {
    Textures& tx = s.world().textures();
    const Sprites sprites = make_sprites(tx);

    GameObject& panel = ui::panel(s, canvas, kStorePanelName, Anchor::stretch, {0, 0}, {0, 0},
                                  rgb(12, 17, 24, 250));
    auto& ws = panel.add<Weapons_Selection>();
    ws.weaponSelection = &panel;
    ws.buttonSelectionSprite = {sprites.tab_off, sprites.tab_on};

    // Header: back, title, balance with the way to the coin panel.
    ui::button(
        s, panel, "Back", "BACK", Anchor::top_left, {24, 20}, {170, 72},
        [&ws] { ws.Btn_Controller("Back"); }, ui::kButtonDark);
    Text& title = ui::text(s, panel, "StoreTitle", "LOADOUT", Anchor::top, {0, 26}, {520, 60}, 44);
    title.bold = true;
    title.colour = ui::kAccent;
    ui::image(s, panel, "CoinsBack", Anchor::top_right, {-112, 24}, {250, 64}, rgb(0, 0, 0, 150));
    ui::image(s, panel, "CoinsIcon", Anchor::top_right, {-312, 34}, {44, 44}, Colour{1.0f}).sprite =
        sprites.coin;
    ws.TotalCoins = &ui::text(s, panel, "StoreCoins", "0", Anchor::top_right, {-122, 24}, {180, 64},
                              36, TextAlign::right);
    ui::button(
        s, panel, "AddCoins", "+", Anchor::top_right, {-24, 20}, {76, 72},
        [&ws] { ws.OpenCoinsShop(); }, rgb(60, 150, 60));

    // Tabs.
    const char* tab_titles[] = {"ASSAULTS", "SNIPERS", "HEALTH", "SHOP"};
    for (std::size_t i = 0; i < Weapons_Selection::kTabs.size(); ++i) {
        const std::string name = Weapons_Selection::kTabs[i];
        Button& b = ui::button(
            s, panel, name, tab_titles[i], Anchor::top, {(float(i) - 1.5f) * 250, 112}, {236, 70},
            [&ws, name] { ws.Btn_Controller(name); }, Colour{1.0f});
        b.game_object().get<Image>()->sprite = sprites.tab_off;
        ws.buttonSelection.push_back(&b);
    }
    const glm::vec2 content_pos{0, 200}, content_size{1200, 380};
    std::vector<GameObject*> tabs;
    for (const char* name : {"AssaultsTab", "SnipersTab", "HealthTab", "ShopTab"})
        tabs.push_back(&ui::group(s, panel, name, Anchor::top, content_pos, content_size));
    ws.selectedMenu = tabs;

    // Weapon slots: the whole card is the slot's button; its caption says Equip or Equiped.
    const float card_w = 270, card_h = 360, card_step = 294;
    for (int i = 0; i < int(std::size(kWeapons)); ++i) {
        const WeaponLook& look = kWeapons[i];
        GameObject& tab = *tabs[std::size_t(i / kSlotsPerTab)];
        const float x = (float(i % kSlotsPerTab) - 1.5f) * card_step;
        const std::string name = "Weapon" + std::to_string(i);
        const std::string index = std::to_string(i);
        Button& b = ui::button(
            s, tab, name, "", Anchor::top, {x, 0}, {card_w, card_h},
            [&ws, index] { ws.BtnWeapon(index); }, rgb(34, 44, 58));
        b.disabled_tint = Colour{0.85f, 1.0f, 0.85f, 1.0f};  // the equipped card stays bright
        GameObject& card = b.game_object();
        ui::image(s, card, name + "Art", Anchor::top, {0, 28}, {240, 90}, Colour{1.0f}).sprite =
            weapon_sprite(tx, i, look);
        ui::text(s, card, name + "Name", look.name, Anchor::top, {0, 140}, {250, 44}, 30).bold =
            true;
        ws.WeaponText.push_back(
            &price_label(s, card, name + "Price", "Owned", {0, 196}, sprites.coin));
        GameObject& bar = ui::panel(s, card, name + "Bar", Anchor::bottom, {0, -16}, {230, 68},
                                    ui::kButtonColour);
        bar.get<Panel>()->raycast_target = false;  // the card takes the press
        Text& caption =
            ui::text(s, bar, name + "Caption", "Equip", Anchor::stretch, {0, 0}, {0, 0}, 32);
        caption.bold = true;
        ws.ButtonText.push_back(&caption);
        ws.weapons.push_back(&b);
    }

    // Supply items on the health tab.
    const TextureId supply_art[] = {sprites.grenade, sprites.medkit, sprites.badge};
    const float item_w = 340, item_step = 380;
    for (int i = 0; i < int(std::size(kSupplies)); ++i) {
        const SupplyLook& look = kSupplies[i];
        const std::string name = "Health" + std::to_string(i);
        const std::string index = std::to_string(i);
        Button& b = ui::button(
            s, *tabs[2], name, "", Anchor::top, {(float(i) - 1) * item_step, 0}, {item_w, card_h},
            [&ws, index] { ws.PurchaseHealths(index); }, rgb(34, 44, 58));
        GameObject& card = b.game_object();
        ui::image(s, card, name + "Art", Anchor::top, {0, 20}, {96, 96}, Colour{1.0f}).sprite =
            supply_art[i];
        ui::text(s, card, name + "Name", look.name, Anchor::top, {0, 124}, {320, 44}, 30).bold =
            true;
        ui::text(s, card, name + "Detail", look.detail, Anchor::top, {0, 166}, {320, 40}, 22);
        ws.HealthText.push_back(&price_label(s, card, name + "Price", std::to_string(look.price),
                                             {0, 214}, sprites.coin));
        ws.HealthPrice.push_back(look.price);
        GameObject& bar = ui::panel(s, card, name + "Bar", Anchor::bottom, {0, -16}, {300, 68},
                                    ui::kButtonColour);
        bar.get<Panel>()->raycast_target = false;
        Text& caption =
            ui::text(s, bar, name + "Caption", "Buy", Anchor::stretch, {0, 0}, {0, 0}, 32);
        caption.bold = true;
        ws.healthButtonText.push_back(&caption);
    }

    // Shop tab: the two videos.
    struct Offer {
        const char* name;
        const char* title;
        const char* detail;
        void (Weapons_Selection::*watch)();
    };
    const Offer offers[] = {
        {"ShopWatchCoins", "Free Coins", "Watch a short video for 500 coins.",
         &Weapons_Selection::WatchVideoCoins},
        {"ShopWatchItem", "Last Pick", "Watch a video to mark the item you pressed last as yours.",
         &Weapons_Selection::WatchVideoItem},
    };
    for (int i = 0; i < 2; ++i) {
        const Offer& o = offers[i];
        GameObject& card = ui::panel(s, *tabs[3], std::string(o.name) + "Card", Anchor::top,
                                     {(float(i) - 0.5f) * 460, 0}, {420, card_h}, rgb(34, 44, 58));
        ui::image(s, card, std::string(o.name) + "Art", Anchor::top, {0, 24}, {96, 96},
                  Colour{1.0f})
            .sprite = i == 0 ? sprites.coin : sprites.video;
        ui::text(s, card, std::string(o.name) + "Title", o.title, Anchor::top, {0, 132}, {380, 44},
                 32)
            .bold = true;
        ui::text(s, card, std::string(o.name) + "Detail", o.detail, Anchor::top, {0, 180},
                 {390, 60}, 22);
        auto watch = o.watch;
        Button& b = ui::button(
            s, card, o.name, "WATCH", Anchor::bottom, {0, -16}, {300, 72},
            [&ws, watch] { (ws.*watch)(); }, rgb(60, 150, 60));
        if (i == 1) ws.itemVideo = &b;
    }

    ws.buyAlert = &ui::text(s, panel, "BuyAlert", "", Anchor::bottom, {0, -112}, {900, 50}, 34);
    ws.buyAlert->colour = ui::kAccent;
    ws.buyAlert->bold = true;
    ui::button(s, panel, "Next", "NEXT", Anchor::bottom_right, {-24, -20}, {240, 84},
               [&ws] { ws.BtnNext(); });

    GameObject& sound = s.create("StoreSound", &panel);
    ws.btnSound = &sound.add<AudioSource>();
    ws.btnSound->clip = clips::click();

    // Over the store, in the order they stack.
    GameObject& coins =
        ui::panel(s, panel, "CoinsShop", Anchor::stretch, {0, 0}, {0, 0}, rgb(0, 0, 0, 170));
    GameObject& coins_box = ui::panel(s, coins, "CoinsShopBox", Anchor::centre, {0, 0}, {660, 380},
                                      rgb(28, 36, 48, 250));
    Text& coins_title =
        ui::text(s, coins_box, "CoinsShopTitle", "GET COINS", Anchor::top, {0, 24}, {600, 56}, 42);
    coins_title.bold = true;
    coins_title.colour = ui::kAccent;
    ui::image(s, coins_box, "CoinsShopArt", Anchor::top, {0, 92}, {72, 72}, Colour{1.0f}).sprite =
        sprites.coin;
    ui::text(s, coins_box, "CoinsShopText", "Watch a short video for 500 coins.", Anchor::top,
             {0, 176}, {600, 44}, 28);
    ui::button(
        s, coins_box, "CoinsShopWatch", "WATCH", Anchor::bottom_left, {40, -28}, {260, 80},
        [&ws] { ws.WatchVideoCoins(); }, rgb(60, 150, 60));
    ui::button(
        s, coins_box, "BacktoWeapon", "CLOSE", Anchor::bottom_right, {-40, -28}, {260, 80},
        [&ws] { ws.Btn_Controller("BacktoWeapon"); }, ui::kButtonDark);
    coins.set_active(false);
    ws.coins_Shop = &coins;

    ws.gos_Cong = &dialog(s, panel, "StoreCongratulation", "CONGRATULATIONS!",
                          "500 coins are yours.", "StoreCongClose", [&ws] { ws.CloseDialogue(); });
    ws.gos_VideoNotAvaiable = &dialog(s, panel, "StoreVideoNotAvailable", "NO VIDEO",
                                      "No video is available right now. Please try again later.",
                                      "StoreVideoClose", [&ws] { ws.VideoNotShowClose(); });

    GameObject& loading =
        ui::panel(s, panel, "StoreLoading", Anchor::stretch, {0, 0}, {0, 0}, rgb(6, 8, 12));
    ui::text(s, loading, "StoreLoadingText", "Loading...", Anchor::centre, {0, 0}, {600, 80}, 48);
    loading.set_active(false);
    ws.Loading = &loading;

    GameObject& links = s.create(std::string(kStorePanelName) + "Links", &canvas);
    links.add<ui::PanelLinks>().links = {
        {&ws.mainMenu, kMenuPanelName, "Store", "Back only closes the store"},
        {&ws.levelSelection, kSelectionPanelName, "Store", "Next only closes the store"}};

    panel.set_active(false);
    return ws;
}

}  // namespace content
