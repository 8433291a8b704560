// Level files: the six locations load whole, and a damaged or short file is refused with one line
// that names the file, the place and the fault.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/level_data.h"
#include "engine/textures.h"
#include "game/state/keys.h"

namespace {

using content::LevelData;
using nlohmann::json;

// Reads the whole file through its stream buffer. A file that cannot be opened gives an empty
// text, which json::parse then rejects by throwing, so a test built on a missing level fails at
// once.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The scene's name is also the file's stem, so one string finds the file and tells the loader
// which location to expect in it.
std::filesystem::path real_file(const std::string& scene) {
    return std::filesystem::path(ZB_ASSET_DIR) / "levels" / (scene + ".json");
}

// The ASSERT ends the test at the first location that fails to load, before the level is
// dereferenced; the trace adds the location's name to each failure.
TEST(LevelDataTest, EveryLocationLoadsWithWhatTheMissionDraws) {
    for (const char* scene : game::kLocations) {
        SCOPED_TRACE(scene);
        std::string error;
        auto level = content::load_level_data(real_file(scene), scene, error);
        ASSERT_TRUE(level) << error;
        EXPECT_EQ(level->scene, scene);
        EXPECT_EQ(level->enemy_templates.size(), 3u);
        EXPECT_EQ(level->boss_templates.size(), 3u);
        // The least number of routes and boss points differs from set to set, so each set is held
        // to its own entry: set 0, for instance, needs 14 routes and 3 boss points, while set 3
        // needs only one route.
        for (std::size_t s = 0; s < 4; ++s) {
            EXPECT_GE(level->spawn_sets[s].routes.size(), content::kMinRoutes[s]);
            EXPECT_GE(level->spawn_sets[s].boss_points.size(), content::kMinBossPoints[s]);
            for (const auto& route : level->spawn_sets[s].routes)
                EXPECT_GE(route.size(), 2u);
        }
        EXPECT_FALSE(level->boxes.empty());
        EXPECT_FALSE(level->music.melody.empty());
    }
}

// A signature joins the number of boxes, the sky's red and the first box's red. Two locations
// clash only when all three agree, so sharing one or two of them is allowed.
TEST(LevelDataTest, LocationsLookDifferent) {
    std::vector<std::string> signatures;
    for (const char* scene : game::kLocations) {
        std::string error;
        auto level = content::load_level_data(real_file(scene), scene, error);
        ASSERT_TRUE(level) << error;
        signatures.push_back(fmt::format("{} {} {}", level->boxes.size(), level->sky.r,
                                         level->boxes.front().colour.r));
    }
    std::sort(signatures.begin(), signatures.end());
    // std::unique drops only neighbours that are equal, hence the sort before it. It returns the
    // end of the list only when nothing was dropped, that is, when no two signatures match.
    EXPECT_EQ(std::unique(signatures.begin(), signatures.end()), signatures.end());
}

// A fault made in a copy of a real file, and what the error line must say.
struct Fault {
    // Also becomes the test's name once other characters are turned into underscores, so names
    // must still differ after that change.
    const char* name;
    // Edits the parsed copy in place, before it is turned back into text for the parser.
    std::function<void(json&)> damage;
    // Ends in a colon where the path ends, so "spawn_sets[0].routes:" is not satisfied by an error
    // about "spawn_sets[0].routes[5]:".
    const char* place;
    const char* fault;
};

// The edits lean on what the Dust file holds: a fourth route in set 1, a box named House0, at
// least one prop and one ledge, and so on. Each entry breaks one thing, so the error line can be
// tied to it. Changing that level may mean changing the indices here.
const Fault kFaults[] = {
    {"route with one waypoint",
     [](json& j) {
         auto& r = j["spawn_sets"][1]["routes"][3];
         r.erase(r.begin() + 1, r.end());
     },
     "spawn_sets[1].routes[3]:", "needs at least 2 waypoints, has 1"},
    {"too few routes for fourteen enemies",
     [](json& j) {
         // Keeps routes 0 to 12, which is 13 of them and one short of the 14 that set 0 needs.
         auto& r = j["spawn_sets"][0]["routes"];
         r.erase(r.begin() + 13, r.end());
     },
     "spawn_sets[0].routes:", "needs at least 14 routes, has 13"},
    {"set 3 without a route", [](json& j) { j["spawn_sets"][3]["routes"] = json::array(); },
     "spawn_sets[3].routes:", "needs at least 1 routes, has 0"},
    {"two boss points in set 0", [](json& j) { j["spawn_sets"][0]["boss_points"].erase(2); },
     "spawn_sets[0].boss_points:", "needs at least 3 boss points, has 2"},
    {"three spawn sets", [](json& j) { j["spawn_sets"].erase(3); },
     "spawn_sets:", "needs at least 4 spawn sets, has 3"},
    {"five spawn sets", [](json& j) { j["spawn_sets"].push_back(j["spawn_sets"][0]); },
     "spawn_sets:", "exactly 4"},
    {"waypoint outside the level",
     [](json& j) {
         j["spawn_sets"][2]["routes"][0][1] = {500, 0, 0};
     },
     "spawn_sets[2].routes[0][1]:", "outside the level bounds"},
    {"waypoint in the air", [](json& j) { j["spawn_sets"][0]["routes"][5][0][1] = 6; },
     "spawn_sets[0].routes[5][0]:", "not on walkable ground"},
    {"player start inside a house",
     [](json& j) {
         // Finds the house by name, so reordering the boxes does no harm. The start goes to the
         // house's centre in x and z at height 0. Without a House0 nothing is damaged, the level
         // loads and the test fails.
         for (auto& b : j["boxes"])
             if (b["name"] == "House0")
                 j["spawn_sets"][1]["player_start"]["position"] = {b["position"][0], 0,
                                                                   b["position"][2]};
     },
     "spawn_sets[1].player_start.position:", "inside a solid box"},
    {"text for a number", [](json& j) { j["boxes"][2]["size"][1] = "tall"; },
     "boxes[2].size[1]:", "must be a number, is a text"},
    {"flat box", [](json& j) { j["boxes"][3]["size"][0] = 0; },
     "boxes[3].size[0]:", "must be more than 0"},
    {"no sky", [](json& j) { j.erase("sky"); }, "(top level):", "\"sky\" is missing"},
    {"bad colour", [](json& j) { j["boxes"][0]["colour"] = "#12345"; },
     "boxes[0].colour:", "is not a colour"},
    {"unknown texture", [](json& j) { j["boxes"][1]["texture"] = "marble"; },
     "boxes[1].texture:", "\"marble\" is not a texture the game makes"},
    {"two enemy templates", [](json& j) { j["enemy_templates"].erase(2); },
     "enemy_templates:", "needs at least 3 templates, has 2"},
    {"sure-shot enemy", [](json& j) { j["enemy_templates"][1]["accuracy"] = 1.5; },
     "enemy_templates[1].accuracy:", "1.5 is outside 0 to 1"},
    {"boss that cannot be hurt", [](json& j) { j["boss_templates"][2]["hit_points"] = 0; },
     "boss_templates[2].hit_points:", "must be more than 0"},
    {"skinless enemy", [](json& j) { j["enemy_templates"][0]["skins"] = json::array(); },
     "enemy_templates[0].skins:", "needs at least 1 skins, has 0"},
    {"file of another location", [](json& j) { j["scene"] = "My_Scene_Snow"; },
     "scene:", "names \"My_Scene_Snow\", but this file is for \"My_Scene_Dust\""},
    {"wrong note", [](json& j) { j["music"]["melody"][2] = "H4"; },
     "music.melody[2]:", "\"H4\" is not a note"},
    {"silent beat", [](json& j) { j["go_cue"]["melody"][0] = "C5:0"; },
     "go_cue.melody[0]:", "beats must be a number above 0"},
    {"misspelt key", [](json& j) { j["boss_warning"]["colur"] = "#ffffff"; },
     "boss_warning.colur:", "is not a known key"},
    {"light from below",
     [](json& j) {
         // A positive y points the light upwards.
         j["light"]["direction"] = {0, 1, 0};
     },
     "light.direction:", "must point down"},
    {"ledge landing in the air", [](json& j) { j["ledges"][0]["top"][1] = 9; },
     "ledges[0].top:", "not on walkable ground"},
    {"flat climb volume", [](json& j) { j["ledges"][0]["climb"]["size"][1] = 0; },
     "ledges[0].climb.size[1]:", "must be more than 0"},
    {"approach outside the level",
     [](json& j) {
         j["ledges"][0]["approach"]["position"] = {0, 1, 900};
     },
     "ledges[0].approach.position:", "outside the level bounds"},
    {"waypoint of two numbers",
     [](json& j) {
         // A braced list becomes a JSON array here; only a list made wholly of pairs that begin
         // with a text becomes an object, as the props below do.
         j["spawn_sets"][0]["routes"][0][0] = {1, 2};
     },
     "spawn_sets[0].routes[0][0]:", "three numbers"},
    {"unknown prop",
     [](json& j) {
         j["props"][0] = {{"kind", "statue"}, {"position", {0, 0, 0}}};
     },
     "props[0].kind:", "\"statue\" is not a prop"},
    {"fence across the grain",
     [](json& j) {
         // From (0, 0) to (3, 4) both x and z change, so the fence would run diagonally.
         j["props"][0] = {{"kind", "fence"}, {"position", {0, 0, 0}}, {"to", {3, 0, 4}}};
     },
     "props[0].to:", "straight along x or z"},
    {"lamp with a size",
     [](json& j) {
         // The keys allowed depend on the kind: a crate or a decal takes a size, a lamp does not.
         j["props"][0] = {{"kind", "lamp"}, {"position", {0, 0, 0}}, {"size", 2}};
     },
     "props[0].size:", "is not a known key"},
    {"decal of one number",
     [](json& j) {
         j["props"][0] = {{"kind", "decal"}, {"position", {0, 0, 0}}, {"size", 2}};
     },
     "props[0].size:", "[width, depth]"},
    {"crate outside the level",
     [](json& j) {
         j["props"][0] = {{"kind", "crate"}, {"position", {0, 0, 900}}};
     },
     "props[0].position:", "outside the level bounds"},
    {"crate on the player start",
     [](json& j) {
         // The crate is appended and the start left alone, yet the error names the start. This
         // shows that the check on player starts also sees the boxes made from props.
         j["props"].push_back(
             {{"kind", "crate"}, {"position", j["spawn_sets"][2]["player_start"]["position"]}});
     },
     "spawn_sets[2].player_start.position:", "inside a solid box"},
    {"fog that ends before it starts",
     [](json& j) {
         // The start sets the lower limit for the end, which is why the message gives the range as
         // 40 to 2000 and 30 falls outside it.
         j["fog"] = {{"start", 40}, {"end", 30}};
     },
     "fog.end:", "outside 40 to 2000"},
    {"unknown sound bed", [](json& j) { j["ambience"]["bed"] = "rain"; },
     "ambience.bed:", "\"rain\" is not a sound bed"},
};

class LevelFaultTest : public ::testing::TestWithParam<Fault> {};

// Parses a fresh copy for each fault, so no damage carries over to the next case. The copy goes
// back through dump() because the parser takes text, and the file name is passed separately since
// it serves to label the error.
TEST_P(LevelFaultTest, NamesFilePlaceAndFault) {
    const Fault& f = GetParam();
    json j = json::parse(read_text(real_file("My_Scene_Dust")));
    f.damage(j);
    std::string error;
    auto level = content::parse_level_data(j.dump(), "My_Scene_Dust", "My_Scene_Dust.json", error);
    EXPECT_FALSE(level);
    // rfind from position 0 can match only at the very start, so this checks the prefix rather
    // than searching the line.
    EXPECT_EQ(error.rfind("[My_Scene_Dust.json] ", 0), 0u) << error;
    EXPECT_NE(error.find(f.place), std::string::npos) << error;
    EXPECT_NE(error.find(f.fault), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

// GoogleTest allows only letters, digits and underscores in these names and needs them to be
// unique: "flat box" becomes "flat_box".
INSTANTIATE_TEST_SUITE_P(Faults, LevelFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Props become the boxes they are made of: what takes room is solid (so it collides, blocks sight
// and counts for the navigation mesh), what only dresses the place is not, and a lamp's head glows.
TEST(LevelDataTest, PropsBecomeBoxesThatTakeRoomWhereTheyStand) {
    json j = json::parse(read_text(real_file("My_Scene_Dust")));
    j["props"] = json::array({
        {{"kind", "crate"}, {"position", {4, 0, 4}}, {"size", 1.0}},
        {{"kind", "barrel"}, {"position", {8, 0, 4}}, {"colour", "#102030"}},
        {{"kind", "lamp"}, {"position", {12, 0, 4}}, {"height", 5}},
        {{"kind", "fence"}, {"position", {-10, 0, 8}}, {"to", {-4, 0, 8}}},
        {{"kind", "decal"}, {"position", {0, 0, 12}}, {"size", {2, 3}}},
    });
    std::string error;
    auto level = content::parse_level_data(j.dump(), "My_Scene_Dust", "d.json", error);
    ASSERT_TRUE(level) << error;
    ASSERT_GT(level->prop_boxes, 0u);
    // Boxes made from props sit at the end of the list, after the level's own, so counting back by
    // prop_boxes finds the first of them.
    const auto first = level->boxes.end() - std::ptrdiff_t(level->prop_boxes);
    // Looks only at the prop boxes, so the ground or a house cannot answer for a prop. The
    // comparisons are strict: a point on a face is not inside.
    auto solid_at = [&](glm::vec3 p) {
        return std::any_of(first, level->boxes.end(), [&](const content::LevelBox& b) {
            const glm::vec3 lo = b.min(), hi = b.max();
            return b.solid && p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z &&
                   p.z < hi.z;
        });
    };
    EXPECT_TRUE(solid_at({4, 0.9f, 4})) << "a 1 m crate stands on the ground";
    EXPECT_FALSE(solid_at({4, 1.1f, 4}));
    EXPECT_TRUE(solid_at({8, 0.5f, 4}));
    EXPECT_TRUE(solid_at({12, 4.5f, 4})) << "the lamp's pole";
    // x = -7 is midway between the fence's ends at -10 and -4.
    EXPECT_TRUE(solid_at({-7, 0.44f, 8})) << "the fence's lower rail";
    EXPECT_FALSE(solid_at({0, 0.01f, 12})) << "a decal takes no room";
    // Unlike solid_at, this asks the whole level, so the decal's spot at (0, 0, 12) must also be
    // free of Dust's own boxes.
    EXPECT_FALSE(level->body_clear({4, 0, 4}));
    EXPECT_TRUE(level->body_clear({0, 0, 12}));
    int glowing = 0, decals = 0;
    for (auto b = first; b != level->boxes.end(); ++b) {
        glowing += b->glow;
        // Decals are told apart by their thinness: a prop box less than 0.05 high is counted as
        // one.
        if (b->size.y < 0.05f) {
            ++decals;
            EXPECT_GT(b->min().y, 0.0f) << "above the ground it marks";
        }
        // The name joins the prop's index in the array with its kind. The colour #102030 is 16,
        // 32, 48 in decimal.
        if (b->name == "Prop1Barrel") {
            EXPECT_EQ(b->colour, engine::rgb(16, 32, 48));
        }
    }
    EXPECT_EQ(glowing, 1);
    EXPECT_EQ(decals, 1);
}

TEST(LevelDataTest, EveryLocationHasPropsFogAndASoundBedOfItsOwn) {
    std::set<int> beds;
    for (const char* scene : game::kLocations) {
        SCOPED_TRACE(scene);
        std::string error;
        auto level = content::load_level_data(real_file(scene), scene, error);
        ASSERT_TRUE(level) << error;
        EXPECT_GE(level->prop_boxes, 40u);
        EXPECT_GT(level->fog.end, level->fog.start);
        EXPECT_EQ(level->fog.colour, level->sky) << "fog without a colour is the sky's";
        EXPECT_GT(level->ambience.volume, 0.0f);
        beds.insert(int(level->ambience.bed));
    }
    // A set keeps one of each value, so six entries mean that no two locations share a sound bed.
    EXPECT_EQ(beds.size(), 6u);
}

TEST(LevelDataTest, BrokenTextAndHugeNumbersAreRefused) {
    const std::string text = read_text(real_file("My_Scene_Dust"));
    std::string error;
    // Half the text leaves brackets open, so parsing stops at a position the error can give as a
    // byte.
    EXPECT_FALSE(content::parse_level_data(text.substr(0, text.size() / 2), "My_Scene_Dust",
                                           "My_Scene_Dust.json", error));
    EXPECT_NE(error.find("[My_Scene_Dust.json] byte "), std::string::npos) << error;
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;

    std::string huge = text;
    const std::string ambient = "\"ambient\": 0.38";
    // Guards the replace below, which would throw if the text were not found. It depends on the
    // exact spelling in the Dust file.
    ASSERT_NE(huge.find(ambient), std::string::npos);
    // 1e999 is well-formed JSON but too large for a double. The JSON library reports that as an
    // overflow rather than a syntax error, so this message carries no byte position.
    huge.replace(huge.find(ambient), ambient.size(), "\"ambient\": 1e999");
    // Empties the line left by the first refusal, so the next check can pass only on a new
    // message.
    error.clear();
    EXPECT_FALSE(content::parse_level_data(huge, "My_Scene_Dust", "My_Scene_Dust.json", error));
    EXPECT_NE(error.find("[My_Scene_Dust.json] not valid JSON: number overflow"), std::string::npos)
        << error;
}

TEST(LevelDataTest, MissingFileSaysItCannotBeRead) {
    std::string error;
    EXPECT_FALSE(
        content::load_level_data("/nonexistent/My_Scene_City.json", "My_Scene_City", error));
    // When loading from disk the brackets hold the path as given.
    EXPECT_EQ(error, "[/nonexistent/My_Scene_City.json] cannot be read");
}

TEST(LevelDataTest, NotesBecomePitchesAndTunesLoopWhole) {
    json j = json::parse(read_text(real_file("My_Scene_Dust")));
    // The melody lasts 1 + 0.5 + 0.5 + 2 = 4 beats, a note without a number counting as one, and
    // the bass note lasts the same 4.
    j["music"] = {{"tempo", 120},
                  {"wave", "sine"},
                  {"volume", 0.5},
                  {"melody", {"A4", "C#5:0.5", "-:0.5", "Bb3:2"}},
                  {"bass", {"A2:4"}}};
    std::string error;
    auto level = content::parse_level_data(j.dump(), "My_Scene_Dust", "x.json", error);
    ASSERT_TRUE(level) << error;
    const auto& m = level->music.melody;
    ASSERT_EQ(m.size(), 4u);
    EXPECT_NEAR(m[0].hz, 440.0f, 0.01f);
    // C#5 lies four semitones above A4: 440 × 2^(4/12) = 554.37. Bb3 lies eleven below: 440 ×
    // 2^(-11/12) = 233.08.
    EXPECT_NEAR(m[1].hz, 554.37f, 0.05f);
    EXPECT_NEAR(m[1].beats, 0.5f, 1e-6f);
    // A rest is stored as a note of 0 Hz, so it still takes up its beats.
    EXPECT_EQ(m[2].hz, 0.0f);
    EXPECT_NEAR(m[3].hz, 233.08f, 0.05f);

    auto clip = content::render_tune(level->music, "music");
    EXPECT_EQ(clip->name, "music");
    EXPECT_NEAR(clip->seconds(), 2.0f, 0.01f);  // four beats at 120 a minute
    // The rest is silent apart from the bass under it.
    int loudest = 0;
    // A beat lasts 0.5 s, so the rest, from beat 1.5 to beat 2, runs from 0.75 s to 1 s. Leaving
    // out 600 samples at each end keeps the neighbouring notes out of the measurement.
    for (std::size_t i = engine::kAudioRate * 3 / 4 + 600; i < engine::kAudioRate - 600; ++i)
        loudest = std::max(loudest, std::abs(int(clip->samples[i])));
    EXPECT_GT(loudest, 0);
    // The 0.5 is the tune's volume set above; the limit works out at 12802.
    EXPECT_LT(loudest, 32000 * 0.5 * 0.8 + 2);
}

TEST(LevelDataTest, GroundChecksSeeBoxesAndGaps) {
    auto box = [](const char* name, glm::vec3 centre, glm::vec3 size, bool solid = true) {
        content::LevelBox b;
        b.name = name;
        b.position = centre;
        b.size = size;
        b.solid = solid;
        return b;
    };
    LevelData l;
    // Positions are centres. The floor's top is at -0.5 + 0.5 = 0 and it reaches 10 each way; the
    // crate covers 4 to 6 in x and z with its top at 1.
    l.boxes = {box("Floor", {0, -0.5f, 0}, {20, 1, 20}), box("Crate", {5, 0.5f, 5}, {2, 1, 2}),
               box("Ghost", {-5, 0.5f, -5}, {2, 1, 2}, false)};
    EXPECT_EQ(l.ground_under({0, 0, 0}), 0.0f);
    EXPECT_EQ(l.ground_under({5, 1, 5}), 1.0f);  // on the crate
    EXPECT_FALSE(l.ground_under({50, 0, 0}));    // off the floor
    EXPECT_TRUE(l.body_clear({0, 0, 0}));
    EXPECT_FALSE(l.body_clear({5, 0, 5}));
    // The point is 0.2 short of the crate's face at x = 4, so this holds only if the body's width
    // is taken into account.
    EXPECT_FALSE(l.body_clear({3.8f, 0, 5}));  // a shoulder in the crate
    EXPECT_TRUE(l.body_clear({-5, 0, -5}));    // not solid
}

TEST(LevelDataTest, TexturesAreMadeOnceByName) {
    engine::Textures t;
    content::register_level_textures(t);
    const std::size_t n = t.size();
    // The store began empty, so equal counts mean that every listed name made a texture of its
    // own.
    EXPECT_EQ(n, content::level_texture_names().size());
    for (const auto& name : content::level_texture_names()) {
        const auto* tex = t.get(t.find(name));
        ASSERT_NE(tex, nullptr) << name;
        EXPECT_EQ(tex->rgba.size(), std::size_t(tex->width * tex->height * 4));
    }
    // Registering again must find the names already there and add nothing.
    content::register_level_textures(t);
    EXPECT_EQ(t.size(), n);
}

}  // namespace
