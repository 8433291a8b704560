/*
 * Builds the store panel and connects it to a Weapons_Selection, which holds the behaviour. Stock
 * tables and one layout table feed small builders for the header, tabs, cards and dialogs; each
 * creates widgets and appends pointers to the component's lists. The position in a table is the
 * item's identity throughout: it picks the place on screen, names the objects and is the string
 * sent back on a press. The tabs have to be built before the cards that go into them, and the
 * dialogs after the rest so that they stack on top.
 */
#include "content/store_screen.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/frontend/weapons_selection.h"
#include "game/services/rewarded_ad_load.h"
#include "game/state/names.h"

namespace content {

using namespace engine;
using game::Weapons_Selection;

namespace {

// The store's stock. Slots 0..3 sit on the assaults tab, 4..7 on the snipers tab.
struct WeaponLook {
    const char* name;
    int barrel, body;  // lengths in sprite pixels
    bool scope;
    unsigned rgb;
};
// The row number is the slot: it decides the tab, the place on it, the stock's colour and the
// index passed to BtnWeapon. Inserting a row in the middle therefore shifts every later weapon.
constexpr WeaponLook kWeapons[] = {
    {"Ranger AR", 16, 22, false, 0x3c4248},    {"Viper Carbine", 12, 20, false, 0x4a5a3a},
    {"Bulldog Rifle", 18, 24, true, 0x5a4632}, {"Hornet SMG", 8, 18, false, 0x2e3440},
    {"Hawk DMR", 22, 22, true, 0x4c5058},      {"Longbow", 28, 22, true, 0x5e5040},
    {"Thunder .50", 30, 26, true, 0x333a33},   {"Ghost Bolt", 26, 20, true, 0x6a6e74},
};
constexpr int kSlotsPerTab = 4;

// The row number is the index sent to PurchaseHealths, and also picks the picture from the art
// list in build_supply_cards.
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

// A side view of a rifle: stock, body with magazine and grip, barrel, and a scope on the long ones.
TextureId weapon_sprite(Textures& tx, int i, const WeaponLook& look) {
    // The parts are placed from the body's length. With a body of 22 the magazine starts at x 21,
    // the grip at 28 and the barrel at 36, so a longer body pushes them all to the right.
    ui::Pixels p(64, 24);
    const Colour metal = ui::hex(look.rgb), dark = rgb(24, 26, 30), wood = rgb(120, 84, 50);
    // Odd slots get a stock in the weapon's own colour and even ones a wooden stock, which helps
    // tell neighbouring cards apart.
    p.rect(2, 9, 12, 6, i % 2 ? metal : wood);         // stock
    p.rect(14, 8, look.body, 7, metal);                // body
    p.rect(14 + look.body / 3, 15, 4, 7, dark);        // magazine
    p.rect(14 + look.body - 8, 15, 3, 5, dark);        // grip
    p.rect(14 + look.body, 10, look.barrel, 3, dark);  // barrel
    if (look.scope) p.rect(16, 4, 14, 4, dark);
    // The slot number in the name gives each weapon a texture of its own.
    return p.put(tx, "store_weapon_" + std::to_string(i));
}

// Shared by the shop tab and the coin panel, and built from the grant constant, so both offers
// name the same amount.
std::string coins_video_line() {
    return fmt::format("Watch a short video for {} coins.", game::rewarded_video::kCoinsGrant);
}

struct Sprites {
    TextureId tab_off, tab_on, coin, grenade, medkit, badge, video;
};

// Paints the store's shared icons and tab backgrounds. The weapon pictures are not among them;
// they are made per card in build_weapon_cards.
Sprites make_sprites(Textures& tx) {
    Sprites s{};
    {
        ui::Pixels p(40, 16);
        p.rect(0, 0, 40, 16, ui::kButtonDark);
        p.frame(1, rgb(90, 104, 124));
        s.tab_off = p.put(tx, "store_tab_off");
    }
    {
        ui::Pixels p(40, 16);
        p.rect(0, 0, 40, 16, ui::kButtonColour);
        p.rect(0, 13, 40, 3, ui::kAccent);
        s.tab_on = p.put(tx, "store_tab_on");
    }
    {
        ui::Pixels p(16, 16);
        // The two discs share a centre, so the smaller one leaves a rim 2 pixels wide; the bar
        // drawn last is the mark on the coin.
        p.disc(8, 8, 7, rgb(200, 150, 30));
        p.disc(8, 8, 5, ui::kAccent);
        p.rect(7, 5, 2, 6, rgb(200, 150, 30));
        s.coin = p.put(tx, "store_coin");
    }
    {
        ui::Pixels p(24, 24);
        p.disc(12, 14, 8, rgb(70, 90, 60));
        p.rect(9, 3, 6, 4, rgb(150, 150, 150));
        p.rect(15, 4, 6, 2, rgb(150, 150, 150));  // lever
        s.grenade = p.put(tx, "store_grenade");
    }
    {
        ui::Pixels p(24, 24);
        p.rect(2, 5, 20, 16, rgb(236, 236, 236));
        p.rect(9, 2, 6, 4, rgb(180, 180, 180));
        p.rect(10, 8, 4, 10, rgb(210, 40, 40));
        p.rect(7, 11, 10, 4, rgb(210, 40, 40));
        s.medkit = p.put(tx, "store_medkit");
    }
    {
        ui::Pixels p(24, 24);
        p.disc(12, 12, 10, rgb(60, 90, 160));
        p.disc(12, 12, 7, rgb(230, 200, 90));
        p.rect(11, 6, 2, 12, rgb(60, 90, 160));
        p.rect(6, 11, 12, 2, rgb(60, 90, 160));
        s.badge = p.put(tx, "store_badge");
    }
    {
        ui::Pixels p(24, 24);
        p.rect(1, 4, 22, 16, rgb(40, 44, 52));
        // Builds a triangle pointing right out of eight rows, with widths 1, 2, 3, 4, 4, 3, 2, 1.
        for (int y = 0; y < 8; ++y)
            p.rect(9, 8 + y, y < 4 ? y + 1 : 8 - y, 1, rgb(240, 240, 240));  // play mark
        s.video = p.put(tx, "store_video");
    }
    return s;
}

// Where everything of the store sits, in canvas units; x of a repeated card is its step times
// its offset from the row's centre.
struct Place {
    // The same three values that the ui helpers take one by one, kept together so that a position
    // can be moved or passed as one.
    Anchor anchor;
    glm::vec2 pos, size;
};
// The default values are the layout itself. Sizes and steps depend on each other, so a wider card
// needs a larger step and still has to fit the tab's content area.
struct StoreLayout {
    // header
    Place back{Anchor::top_left, {24, 20}, {170, 72}};
    Place title{Anchor::top, {0, 26}, {520, 60}};
    // Measured from the right edge, the backing covers 112 to 362, the icon 312 to 356 and the
    // number 122 to 302. The add button ends at 100, clear of all three.
    Place coins_back{Anchor::top_right, {-112, 24}, {250, 64}};
    Place coins_icon{Anchor::top_right, {-312, 34}, {44, 44}};
    Place coins{Anchor::top_right, {-122, 24}, {180, 64}};
    Place add_coins{Anchor::top_right, {-24, 20}, {76, 72}};
    // tabs and the area their content fills
    Place tab{Anchor::top, {0, 112}, {236, 70}};
    // Tabs are 236 wide, so this step leaves 14 units between them.
    float tab_step = 250;
    Place tab_content{Anchor::top, {0, 200}, {1200, 380}};
    // a weapon card
    Place weapon{Anchor::top, {0, 0}, {270, 360}};
    // Four cards take 3 * 294 + 270 = 1152 units, inside the 1200 of the content area.
    float weapon_step = 294;
    Place weapon_art{Anchor::top, {0, 28}, {240, 90}};
    Place weapon_name{Anchor::top, {0, 140}, {250, 44}};
    // Only a position, since price_label sets the anchor and size itself.
    glm::vec2 weapon_price{0, 196};
    Place weapon_bar{Anchor::bottom, {0, -16}, {230, 68}};
    // a supply card
    Place supply{Anchor::top, {0, 0}, {340, 360}};
    // Three cards take 2 * 380 + 340 = 1100 units of the same 1200.
    float supply_step = 380;
    Place supply_art{Anchor::top, {0, 20}, {96, 96}};
    Place supply_name{Anchor::top, {0, 124}, {320, 44}};
    Place supply_detail{Anchor::top, {0, 166}, {320, 40}};
    glm::vec2 supply_price{0, 214};
    Place supply_bar{Anchor::bottom, {0, -16}, {300, 68}};
    // a video offer card of the shop tab
    Place offer{Anchor::top, {0, 0}, {420, 360}};
    // Two cards take 460 + 420 = 880 units.
    float offer_step = 460;
    Place offer_art{Anchor::top, {0, 24}, {96, 96}};
    Place offer_title{Anchor::top, {0, 132}, {380, 44}};
    Place offer_detail{Anchor::top, {0, 180}, {390, 60}};
    Place offer_watch{Anchor::bottom, {0, -16}, {300, 72}};
    // the foot of the panel
    Place alert{Anchor::bottom, {0, -112}, {900, 50}};
    Place next{Anchor::bottom_right, {-24, -20}, {240, 84}};
    // the coin panel
    glm::vec2 coins_shop{660, 380};
    Place coins_shop_title{Anchor::top, {0, 24}, {600, 56}};
    Place coins_shop_art{Anchor::top, {0, 92}, {72, 72}};
    Place coins_shop_text{Anchor::top, {0, 176}, {600, 44}};
    // With the close button: 40 + 260 on each side of a box 660 wide leaves 60 units between the
    // two.
    Place coins_shop_watch{Anchor::bottom_left, {40, -28}, {260, 80}};
    Place coins_shop_close{Anchor::bottom_right, {-40, -28}, {260, 80}};
};
const StoreLayout kLayout;

constexpr Colour kCardColour = rgb(34, 44, 58);

// `place` moved right by `dx`.
Place shifted(const Place& place, float dx) {
    // Returns a copy and leaves the layout's entry alone, so one entry can serve a whole row of
    // cards. Only x changes.
    return {place.anchor, place.pos + glm::vec2(dx, 0), place.size};
}

Text& text_at(Scene& s, GameObject& parent, const std::string& name, const std::string& value,
              const Place& p, float font_size, TextAlign align = TextAlign::centre) {
    return ui::text(s, parent, name, value, p.anchor, p.pos, p.size, font_size, align);
}
Button& button_at(Scene& s, GameObject& parent, const std::string& name, const std::string& label,
                  const Place& p, std::function<void()> on_click, Colour colour) {
    return ui::button(s, parent, name, label, p.anchor, p.pos, p.size, std::move(on_click), colour);
}
// Drawn in white so that the sprite keeps its own colours.
Image& sprite_at(Scene& s, GameObject& parent, const std::string& name, const Place& p,
                 TextureId sprite) {
    Image& img = ui::image(s, parent, name, p.anchor, p.pos, p.size, Colour{1.0f});
    img.sprite = sprite;
    return img;
}

// The price with its coin; the returned text is the label the store hides or rewrites.
Text& price_label(Scene& s, GameObject& parent, const std::string& name, const std::string& value,
                  glm::vec2 pos, TextureId coin) {
    // The coin is a child of the text object, so it moves with the label and goes away when that
    // object is switched off.
    Text& t = ui::text(s, parent, name, value, Anchor::top, pos, {200, 40}, 30);
    t.colour = ui::kAccent;
    ui::image(s, t.game_object(), name + "Coin", Anchor::left, {0, 0}, {32, 32}, Colour{1.0f})
        .sprite = coin;
    return t;
}

// The caption bar along a card's foot; the card itself takes the press.
Text& caption_bar(Scene& s, GameObject& card, const std::string& name, const std::string& caption,
                  const Place& bar_place) {
    GameObject& bar = ui::panel(s, card, name + "Bar", bar_place.anchor, bar_place.pos,
                                bar_place.size, ui::kButtonColour);
    // Without this the bar would take presses on the lower part of the card, and they would not
    // reach the card's button.
    bar.get<Panel>()->raycast_target = false;
    Text& t = ui::text(s, bar, name + "Caption", caption, Anchor::stretch, {0, 0}, {0, 0}, 32);
    t.bold = true;
    return t;
}

// Back, the title, and the balance with the way to the coin panel.
void build_header(Scene& s, GameObject& panel, Weapons_Selection& ws, const Sprites& sprites) {
    // The balance is drawn in three steps, backing, icon, number, so that the later ones lie on
    // top.
    const StoreLayout& L = kLayout;
    button_at(
        s, panel, "Back", "BACK", L.back, [&ws] { ws.Btn_Controller("Back"); }, ui::kButtonDark);
    Text& title = text_at(s, panel, "StoreTitle", "LOADOUT", L.title, 44);
    title.bold = true;
    title.colour = ui::kAccent;
    ui::image(s, panel, "CoinsBack", L.coins_back.anchor, L.coins_back.pos, L.coins_back.size,
              rgb(0, 0, 0, 150));
    sprite_at(s, panel, "CoinsIcon", L.coins_icon, sprites.coin);
    // Right-aligned so that a growing number extends towards the icon and its last digit stays in
    // place.
    ws.TotalCoins = &text_at(s, panel, "StoreCoins", "0", L.coins, 36, TextAlign::right);
    button_at(
        s, panel, "AddCoins", "+", L.add_coins, [&ws] { ws.OpenCoinsShop(); }, ui::kVideoGreen);
}

// The tab buttons and, under them, one content area a tab; returns the areas by tab index.
std::vector<GameObject*> build_tabs(Scene& s, GameObject& panel, Weapons_Selection& ws,
                                    const Sprites& sprites) {
    const StoreLayout& L = kLayout;
    const char* titles[] = {"ASSAULTS", "SNIPERS", "HEALTH", "SHOP"};
    // `titles` is read with the same index as kTabs, so the two need the same order and length.
    for (std::size_t i = 0; i < Weapons_Selection::kTabs.size(); ++i) {
        const std::string name = Weapons_Selection::kTabs[i];
        Button& b = button_at(
            s, panel, name, titles[i], shifted(L.tab, (float(i) - 1.5f) * L.tab_step),
            [&ws, name] { ws.Btn_Controller(name); }, Colour{1.0f});
        // Each tab starts with the off picture; the white button colour leaves the picture
        // untinted.
        b.game_object().get<Image>()->sprite = sprites.tab_off;
        ws.buttonSelection.push_back(&b);
    }
    // The order has to match the tab buttons. It also matters to the callers: weapons go to areas
    // 0 and 1, supplies to 2 and videos to 3.
    std::vector<GameObject*> tabs;
    for (const char* name : {"AssaultsTab", "SnipersTab", "HealthTab", "ShopTab"})
        tabs.push_back(&ui::group(s, panel, name, L.tab_content.anchor, L.tab_content.pos,
                                  L.tab_content.size));
    // The component gets its own copy of the list; both lists point to the same areas.
    ws.selectedMenu = tabs;
    return tabs;
}

// Weapon slots, four a tab: the whole card is the slot's button; its caption says Equip or
// Equiped.
void build_weapon_cards(Scene& s, const std::vector<GameObject*>& tabs, Weapons_Selection& ws,
                        const Sprites& sprites) {
    const StoreLayout& L = kLayout;
    Textures& tx = s.world().textures();
    for (int i = 0; i < int(std::size(kWeapons)); ++i) {
        const WeaponLook& look = kWeapons[i];
        // The slot number splits into tab and column: slot 5 goes to tab 1, column 1, at x -0.5 *
        // 294 = -147. A ninth weapon would land on tab 2, which holds the supplies.
        GameObject& tab = *tabs[std::size_t(i / kSlotsPerTab)];
        const std::string name = "Weapon" + std::to_string(i);
        // Captured by value as a string, since the lambda runs long after the loop's variables are
        // gone.
        const std::string index = std::to_string(i);
        Button& b = button_at(
            s, tab, name, "", shifted(L.weapon, (float(i % kSlotsPerTab) - 1.5f) * L.weapon_step),
            [&ws, index] { ws.BtnWeapon(index); }, kCardColour);
        b.disabled_tint = Colour{0.85f, 1.0f, 0.85f, 1.0f};  // the equipped card stays bright
        GameObject& card = b.game_object();
        sprite_at(s, card, name + "Art", L.weapon_art, weapon_sprite(tx, i, look));
        text_at(s, card, name + "Name", look.name, L.weapon_name, 30).bold = true;
        // The price label, the caption and the button are each appended once per slot, so one
        // index reaches all three parts of a card.
        ws.WeaponText.push_back(
            &price_label(s, card, name + "Price", "Owned", L.weapon_price, sprites.coin));
        ws.ButtonText.push_back(&caption_bar(s, card, name, "Equip", L.weapon_bar));
        ws.weapons.push_back(&b);
    }
}

// Supply items on the health tab.
void build_supply_cards(Scene& s, GameObject& tab, Weapons_Selection& ws, const Sprites& sprites) {
    const StoreLayout& L = kLayout;
    // In the order of kSupplies; a new supply needs a picture here, or the loop would read past
    // the end.
    const TextureId art[] = {sprites.grenade, sprites.medkit, sprites.badge};
    for (int i = 0; i < int(std::size(kSupplies)); ++i) {
        const SupplyLook& look = kSupplies[i];
        const std::string name = "Health" + std::to_string(i);
        const std::string index = std::to_string(i);
        Button& b = button_at(
            s, tab, name, "", shifted(L.supply, (float(i) - 1) * L.supply_step),
            [&ws, index] { ws.PurchaseHealths(index); }, kCardColour);
        GameObject& card = b.game_object();
        sprite_at(s, card, name + "Art", L.supply_art, art[i]);
        text_at(s, card, name + "Name", look.name, L.supply_name, 30).bold = true;
        text_at(s, card, name + "Detail", look.detail, L.supply_detail, 22);
        ws.HealthText.push_back(&price_label(s, card, name + "Price", std::to_string(look.price),
                                             L.supply_price, sprites.coin));
        // The same table entry feeds the label and this number, so the price shown and the price
        // handed to the component agree.
        ws.HealthPrice.push_back(look.price);
        ws.healthButtonText.push_back(&caption_bar(s, card, name, "Buy", L.supply_bar));
    }
}

// The shop tab: the two videos.
void build_video_offers(Scene& s, GameObject& tab, Weapons_Selection& ws, const Sprites& sprites) {
    const StoreLayout& L = kLayout;
    // `watch` points to the member function the button calls, which lets one loop build both cards
    // although they trigger different videos.
    struct Offer {
        std::string name, title, detail;
        TextureId art;
        void (Weapons_Selection::*watch)();
    };
    const Offer offers[] = {
        {"ShopWatchCoins", "Free Coins", coins_video_line(), sprites.coin,
         &Weapons_Selection::WatchVideoCoins},
        {"ShopWatchItem", "Last Pick", "Watch a video to mark the item you pressed last as yours.",
         sprites.video, &Weapons_Selection::WatchVideoItem},
    };
    for (int i = 0; i < 2; ++i) {
        const Offer& o = offers[i];
        // Half a step to either side of the centre: x -230 and 230.
        const Place card_place = shifted(L.offer, (float(i) - 0.5f) * L.offer_step);
        GameObject& card = ui::panel(s, tab, o.name + "Card", card_place.anchor, card_place.pos,
                                     card_place.size, kCardColour);
        sprite_at(s, card, o.name + "Art", L.offer_art, o.art);
        text_at(s, card, o.name + "Title", o.title, L.offer_title, 32).bold = true;
        text_at(s, card, o.name + "Detail", o.detail, L.offer_detail, 22);
        // Copied out because `offers` is local and gone by the time the button is pressed; the
        // lambda keeps this pointer and the reference to the component.
        auto watch = o.watch;
        Button& b = button_at(
            s, card, o.name, "WATCH", L.offer_watch, [&ws, watch] { (ws.*watch)(); },
            ui::kVideoGreen);
        // Only the "Last Pick" button is handed to the component, and it is found by its place in
        // `offers`, so swapping the two entries would pass the wrong one.
        if (i == 1) ws.itemVideo = &b;
    }
}

// The coin panel over the store, closed by "BacktoWeapon".
GameObject& build_coins_shop(Scene& s, GameObject& panel, Weapons_Selection& ws,
                             const Sprites& sprites) {
    const StoreLayout& L = kLayout;
    const ui::Dialog shop = ui::dialog(s, panel, "CoinsShop", L.coins_shop);
    Text& title = text_at(s, shop.box, "CoinsShopTitle", "GET COINS", L.coins_shop_title, 42);
    title.bold = true;
    title.colour = ui::kAccent;
    sprite_at(s, shop.box, "CoinsShopArt", L.coins_shop_art, sprites.coin);
    text_at(s, shop.box, "CoinsShopText", coins_video_line(), L.coins_shop_text, 28);
    button_at(
        s, shop.box, "CoinsShopWatch", "WATCH", L.coins_shop_watch, [&ws] { ws.WatchVideoCoins(); },
        ui::kVideoGreen);
    // Closing goes through the same name-based handler as the Back button and the tabs, so the
    // string has to match the one it expects.
    button_at(
        s, shop.box, "BacktoWeapon", "CLOSE", L.coins_shop_close,
        [&ws] { ws.Btn_Controller("BacktoWeapon"); }, ui::kButtonDark);
    // The shade is the dialog's outer object and the box goes with it, so the store can show or
    // hide the whole dialog through this one pointer.
    return shop.shade;
}

}  // namespace

// The component goes onto the panel before any widget exists, because the builders store its
// reference in their lambdas and append to its lists. Call each builder once per panel: a second
// call would add duplicate entries and shift the indices.
Weapons_Selection& build_store_panel(Scene& s, GameObject& canvas, const StoreExits& exits) {
    const Sprites sprites = make_sprites(s.world().textures());

    GameObject& panel = ui::panel(s, canvas, game::names::StorePanel, Anchor::stretch, {0, 0},
                                  {0, 0}, rgb(12, 17, 24, 250));
    auto& ws = panel.add<Weapons_Selection>();
    ws.weaponSelection = &panel;
    // Kept as pointers to the caller's screens, so both have to outlive the store panel.
    ws.mainMenu = &exits.mainMenu;
    ws.levelSelection = &exits.levelSelection;
    // Off first, on second, the order in which the selection screen passes its pairs too.
    ws.buttonSelectionSprite = {sprites.tab_off, sprites.tab_on};

    build_header(s, panel, ws, sprites);
    const std::vector<GameObject*> tabs = build_tabs(s, panel, ws, sprites);
    build_weapon_cards(s, tabs, ws, sprites);
    // Indices 2 and 3 are the health and shop areas in the order build_tabs returns them.
    build_supply_cards(s, *tabs[2], ws, sprites);
    build_video_offers(s, *tabs[3], ws, sprites);

    // Starts with no text, so nothing shows on this line until the component writes a message.
    ws.buyAlert = &text_at(s, panel, "BuyAlert", "", kLayout.alert, 34);
    ws.buyAlert->colour = ui::kAccent;
    ws.buyAlert->bold = true;
    button_at(
        s, panel, "Next", "NEXT", kLayout.next, [&ws] { ws.BtnNext(); }, ui::kButtonColour);

    GameObject& sound = s.create("StoreSound", &panel);
    ws.btnSound = &sound.add<AudioSource>();
    ws.btnSound->clip = clips::click();

    // Over the store, in the order they stack.
    ws.coins_Shop = &build_coins_shop(s, panel, ws, sprites);
    // The amount comes from the same constant as the offers, so the message agrees with what they
    // promised.
    ws.gos_Cong =
        &ui::message_dialog(s, panel, "StoreCongratulation", "CONGRATULATIONS!",
                            fmt::format("{} coins are yours.", game::rewarded_video::kCoinsGrant),
                            "StoreCongClose", [&ws] { ws.CloseDialogue(); });
    ws.gos_VideoNotAvaiable =
        &ui::message_dialog(s, panel, "StoreVideoNotAvailable", "NO VIDEO",
                            "No video is available right now. Please try again later.",
                            "StoreVideoClose", [&ws] { ws.VideoNotShowClose(); });
    ws.Loading = &ui::loading_cover(s, panel, "StoreLoading", "StoreLoadingText");

    // Hidden only once everything is built and connected; the caller gets the component and opens
    // the panel from there.
    panel.set_active(false);
    return ws;
}

}  // namespace content
