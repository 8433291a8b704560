// Sections: reading JSON with a place for every value; the parts of a level; the whole file;
// ground checks; the asset dir; generated textures; tunes.
#include "content/level_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/textures.h"

namespace content {

using nlohmann::json;

namespace {

// --- reading JSON with a place for every value

// The first fault found; unwinds to parse_level_data, which turns it into the error line.
struct Fault {
    // `where` is the path of the value, such as "boxes[2].size[0]"; `what` is the complaint that
    // follows it in the error line.
    std::string where, what;
};

// A read-only view of one JSON value together with its path from the root. It keeps a bare
// pointer, so the parsed document must outlive every Node made from it. Each typed getter checks
// type and range first and throws Fault when the value does not fit, so the reading code below can
// use results without checks of its own.
class Node {
public:
    Node(const json& j, std::string path) : j_(&j), path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& what) const {
        throw Fault{path_.empty() ? "(top level)" : path_, what};
    }
    const json& raw() const { return *j_; }

    // Checks that the value is an object and that it holds no key outside `allowed`; the fault
    // names the stray key's own path. Missing keys are not noticed here but when at() asks for
    // them. Returns a copy of the node, so the call can be chained after at().
    Node object(std::initializer_list<const char*> allowed) const {
        if (!j_->is_object()) fail(fmt::format("must be an object, is {}", type()));
        for (const auto& item : j_->items()) {
            const std::string& key = item.key();  // clang 14 cannot capture a structured binding
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const char* k) { return key == k; }))
                Node(*j_, join(key)).fail("is not a known key (a typo?)");
        }
        return *this;
    }
    bool has(const char* key) const { return j_->contains(key); }
    Node at(const char* key) const {
        // contains() is false for a value that is not an object, so such a value is also stopped
        // here, as a missing key. The test must stay ahead of the const operator[] below, which
        // needs the key to exist.
        if (!j_->contains(key)) fail(fmt::format("\"{}\" is missing", key));
        return Node((*j_)[key], join(key));
    }
    // Returns the entry count for the caller's loop. `min_size` is only a lower limit; a caller
    // that needs an exact count tests that itself.
    std::size_t array(std::size_t min_size, const char* what = "entries") const {
        if (!j_->is_array()) fail(fmt::format("must be an array, is {}", type()));
        if (j_->size() < min_size)
            fail(fmt::format("needs at least {} {}, has {}", min_size, what, j_->size()));
        return j_->size();
    }
    // The index is not checked: callers stay below the count that array() returned or, as in
    // vec3(), test the size first.
    Node operator[](std::size_t i) const { return Node((*j_)[i], fmt::format("{}[{}]", path_, i)); }

    float number(float lo, float hi) const {
        if (!j_->is_number()) fail(fmt::format("must be a number, is {}", type()));
        // Read as a double so that the range is tested on the value as written, before it is
        // narrowed to float. Both limits are themselves allowed.
        const double v = j_->get<double>();
        if (!std::isfinite(v)) fail("must be a finite number");
        if (v < lo || v > hi) fail(fmt::format("{} is outside {} to {}", v, lo, hi));
        return float(v);
    }
    // A number that must be above `lo` (not equal) and at most `hi`.
    float positive(float hi, float lo = 0.0f) const {
        // number() lets `lo` itself through, hence the second test. It looks at the narrowed
        // float, so 1e-60, which becomes 0 as a float, is refused as well when `lo` is 0.
        const float v = number(lo, hi);
        if (v <= lo) fail(fmt::format("{} must be more than {}", v, lo));
        return v;
    }
    std::string string(bool allow_empty = false) const {
        if (!j_->is_string()) fail(fmt::format("must be a text, is {}", type()));
        std::string s = j_->get<std::string>();
        if (s.empty() && !allow_empty) fail("must not be empty");
        return s;
    }
    bool boolean() const {
        if (!j_->is_boolean()) fail(fmt::format("must be true or false, is {}", type()));
        return j_->get<bool>();
    }
    // Each component is read through its own child node, so a bad y is reported as "position[1]"
    // and not just as "position".
    glm::vec3 vec3(float limit = 1e5f) const {
        if (!j_->is_array() || j_->size() != 3) fail("must be an array of three numbers [x, y, z]");
        return {(*this)[0].number(-limit, limit), (*this)[1].number(-limit, limit),
                (*this)[2].number(-limit, limit)};
    }
    engine::Colour colour() const {
        const std::string s = string();
        // Length, '#' and hex digits are all verified before any conversion, so the stoi calls
        // below cannot throw on bad text.
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                        std::all_of(s.begin() + 1, s.end(), [](char c) {
                            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                        });
        if (!ok) fail(fmt::format("\"{}\" is not a colour \"#rrggbb\" or \"#rrggbbaa\"", s));
        // Takes two hex digits at a time: "#ff8000" gives 255, 128 and 0, with alpha 255 because
        // the last pair is absent.
        auto byte = [&](std::size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16); };
        return engine::rgb(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
    }

private:
    std::string join(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    std::string type() const {
        if (j_->is_object()) return "an object";
        if (j_->is_array()) return "an array";
        if (j_->is_string()) return "a text";
        if (j_->is_boolean()) return "true/false";
        if (j_->is_null()) return "null";
        return "a number";
    }

    const json* j_;
    std::string path_;
};

// --- the parts of a level

std::string texture_name(const Node& n) {
    std::string t = n.string();
    // Checked while reading, so a misspelt name is reported at its place in the file together with
    // the names that would be accepted.
    const auto& names = level_texture_names();
    if (std::find(names.begin(), names.end(), t) == names.end()) {
        std::string known;
        for (const auto& k : names)
            known += (known.empty() ? "" : ", ") + k;
        n.fail(fmt::format("\"{}\" is not a texture the game makes ({})", t, known));
    }
    return t;
}

Wave wave(const Node& n) {
    const std::string w = n.string();
    if (w == "sine") return Wave::sine;
    if (w == "square") return Wave::square;
    if (w == "triangle") return Wave::triangle;
    if (w == "saw") return Wave::saw;
    n.fail(fmt::format("\"{}\" is not a wave (sine, square, triangle, saw)", w));
}

// "A#3:0.5" is A sharp in octave 3 for half a beat; "-:1" a rest of one beat; no ":" one beat.
Note note(const Node& n) {
    const std::string s = n.string();
    // Without a colon `find` gives npos, and substr(0, npos) is then the whole text, so "A4" is
    // all pitch and keeps the default beats of Note.
    const auto colon = s.find(':');
    const std::string pitch = s.substr(0, colon);
    Note out;
    if (colon != std::string::npos) {
        const std::string b = s.substr(colon + 1);
        char* end = nullptr;
        const double beats = std::strtod(b.c_str(), &end);
        // `*end` must be the terminator, which refuses "0.5x". Empty text needs its own test
        // because strtod would stop at the terminator there too, and isfinite is needed because
        // strtod accepts "inf" and "nan".
        if (b.empty() || *end != '\0' || !std::isfinite(beats) || beats <= 0 || beats > 16)
            n.fail(fmt::format("\"{}\": beats must be a number above 0 and at most 16", s));
        out.beats = float(beats);
    }
    // A rest leaves with hz untouched; render_line stays silent for a note whose hz is 0 or less.
    if (pitch == "-") return out;
    static constexpr int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // semitone above C of A to G
    std::size_t i = 1;
    int semitone = 0;
    bool ok = pitch.size() >= 2 && pitch[0] >= 'A' && pitch[0] <= 'G';
    if (ok) {
        semitone = kLetter[pitch[0] - 'A'];
        // Reading a '#' or 'b' moves i on, so i then points at the octave digit. For "C#3" i
        // becomes 2 and 2 + 1 equals the size; for "A4" i stays 1. For "A#" the size test fails
        // first, so no character past the end is read as a digit.
        if (pitch[i] == '#' || pitch[i] == 'b') semitone += pitch[i++] == '#' ? 1 : -1;
        ok = i + 1 == pitch.size() && std::isdigit(static_cast<unsigned char>(pitch[i]));
    }
    if (!ok) n.fail(fmt::format("\"{}\" is not a note like \"A4\", \"C#3:0.5\" or \"-:1\"", s));
    // Note number with 12 per octave, where 69 is A4 at 440 Hz. "A4" gives 12 * 5 + 9 = 69 and so
    // 440 Hz; "C#3" gives 12 * 4 + 1 = 49, which is 20 semitones lower, about 138.6 Hz.
    const int midi = 12 * (pitch[i] - '0' + 1) + semitone;
    out.hz = 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f);
    return out;
}

std::vector<Note> notes(const Node& n, std::size_t min_size) {
    std::vector<Note> out;
    const std::size_t count = n.array(min_size, "notes");
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(note(n[i]));
    return out;
}

Tune tune(const Node& n) {
    n.object({"tempo", "wave", "volume", "melody", "bass"});
    Tune t;
    t.tempo = n.at("tempo").number(20, 400);
    t.wave = wave(n.at("wave"));
    t.volume = n.at("volume").number(0, 1);
    t.melody = notes(n.at("melody"), 1);
    if (n.has("bass")) t.bass = notes(n.at("bass"), 1);
    // Only the melody is measured, because render_tune takes the clip's length from it and loops
    // or cuts the bass to fit. The limit bounds the sample buffer: 240 beats at tempo 120 last
    // exactly 120 seconds and still pass.
    float beats = 0;
    for (const Note& x : t.melody)
        beats += x.beats;
    if (beats * 60.0f / t.tempo > 120.0f) n.at("melody").fail("lasts more than 120 seconds");
    return t;
}

CharacterTemplate character(const Node& n) {
    n.object({"name", "skins", "hit_points", "accuracy", "speed", "scale"});
    CharacterTemplate c;
    c.name = n.at("name").string();
    const Node skins = n.at("skins");
    const std::size_t count = skins.array(1, "skins");
    for (std::size_t i = 0; i < count; ++i) {
        const Node s = skins[i].object({"colour", "texture"});
        Skin skin;
        skin.colour = s.at("colour").colour();
        if (s.has("texture")) skin.texture = texture_name(s.at("texture"));
        c.skins.push_back(skin);
    }
    c.hit_points = n.at("hit_points").positive(100000);
    c.accuracy = n.at("accuracy").number(0, 1);
    c.speed = n.at("speed").positive(20);
    if (n.has("scale")) c.scale = n.at("scale").number(0.25f, 4.0f);
    return c;
}

std::vector<CharacterTemplate> characters(const Node& n) {
    std::vector<CharacterTemplate> out;
    // kTemplates is the least number accepted; further entries are read and kept too.
    const std::size_t count = n.array(kTemplates, "templates");
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(character(n[i]));
    return out;
}

// Full extents, each above 0.
glm::vec3 box_size(const Node& size) {
    const glm::vec3 v = size.vec3();
    // The fault is raised on the component, so the message points at "size[1]" when the height is
    // wrong.
    for (int a = 0; a < 3; ++a)
        if (v[a] <= 0.0f) size[std::size_t(a)].fail("a size must be more than 0");
    return v;
}

LevelBox level_box(const Node& n) {
    n.object({"name", "position", "size", "colour", "texture", "uv_scale", "solid"});
    LevelBox b;
    b.name = n.at("name").string();
    b.position = n.at("position").vec3();
    b.size = box_size(n.at("size"));
    b.colour = n.at("colour").colour();
    // Absent optional keys leave the defaults of LevelBox in place.
    if (n.has("texture")) b.texture = texture_name(n.at("texture"));
    if (n.has("uv_scale")) b.uv_scale = n.at("uv_scale").positive(1000);
    if (n.has("solid")) b.solid = n.at("solid").boolean();
    return b;
}

// A prop: a thing of the place (crate, barrel, lamp, fence, decal) that the loader turns into
// the boxes it is made of. Solid parts collide and block sight and shots like any box.
class PropBuilder {
public:
    PropBuilder(std::vector<LevelBox>& out, std::size_t index) : out_(out), index_(index) {}

    // Turns one prop into boxes appended to the level. `kind` is read first because each kind has
    // its own list of keys: "height" is fine on a lamp but an unknown key on a crate. `position`
    // is the point at the foot of the prop, so each part's centre is lifted from there.
    void read(const Node& n) {
        const std::string kind = n.at("kind").string();
        if (kind == "crate") {
            n.object({"kind", "position", "size", "colour"});
            const float s = n.has("size") ? n.at("size").number(0.3f, 3.0f) : 1.2f;
            const engine::Colour c = colour(n, "#9c7b4f");
            const glm::vec3 p = n.at("position").vec3();
            // With the default size of 1.2 the body is centred 0.6 up and spans 0 to 1.2. The
            // slats are 0.04 wider, so they stand out 0.02 on each side, and they are not solid,
            // so the crate collides as one plain cube.
            part("Crate", p + glm::vec3(0, s / 2, 0), glm::vec3(s), c, "planks", true);
            // Darker slats round the top and bottom edges: it reads as a crate, not a block.
            for (int k = 0; k < 2; ++k)
                part("Slat", p + glm::vec3(0, k ? s - 0.05f : 0.05f, 0),
                     {s + 0.04f, 0.1f, s + 0.04f}, shade(c, 0.7f), "planks", false);
        } else if (kind == "barrel") {
            n.object({"kind", "position", "colour"});
            const engine::Colour c = colour(n, "#8a3a24");
            const glm::vec3 p = n.at("position").vec3();
            // The solid part is a box 0.62 wide and 0.9 high; the rims stick out 0.03 on each side
            // for looks only.
            part("Barrel", p + glm::vec3(0, 0.45f, 0), {0.62f, 0.9f, 0.62f}, c, "metal", true);
            for (float y : {0.18f, 0.72f})
                part("Rim", p + glm::vec3(0, y, 0), {0.68f, 0.05f, 0.68f}, shade(c, 0.6f), "metal",
                     false);
        } else if (kind == "lamp") {
            n.object({"kind", "position", "height", "colour"});
            const float h = n.has("height") ? n.at("height").number(2.0f, 8.0f) : 4.0f;
            const engine::Colour c = colour(n, "#ffe7a8");
            const glm::vec3 p = n.at("position").vec3();
            const engine::Colour steel = engine::rgb(74, 78, 84);
            part("LampBase", p + glm::vec3(0, 0.15f, 0), glm::vec3(0.3f), steel, "metal", true);
            part("LampPole", p + glm::vec3(0, h / 2, 0), {0.14f, h, 0.14f}, steel, "metal", true);
            // The arm runs from the pole's axis 0.8 along +x. For a height of 4 it is centred at
            // 3.96, its top level with the pole's, and the head below spans 3.78 to 3.92, touching
            // the arm's underside. Neither is solid, so only the base and the pole block movement.
            part("LampArm", p + glm::vec3(0.4f, h - 0.04f, 0), {0.8f, 0.08f, 0.08f}, steel, "metal",
                 false);
            part("LampHead", p + glm::vec3(0.75f, h - 0.15f, 0), {0.45f, 0.14f, 0.3f}, c, "", false)
                .glow = true;
        } else if (kind == "fence") {
            n.object({"kind", "position", "to", "height", "colour"});
            const glm::vec3 a = n.at("position").vec3();
            const Node to = n.at("to");
            const glm::vec3 b = to.vec3();
            // Equal z means the fence runs along x, equal x that it runs along z. Both true means
            // the two ends coincide, both false means a diagonal, so testing the flags for
            // equality refuses both cases. What passes therefore has a length above 0.
            const bool along_x = std::abs(a.z - b.z) < 1e-3f, along_z = std::abs(a.x - b.x) < 1e-3f;
            const float length = glm::length(b - a);
            if (along_x == along_z || length > 60.0f || std::abs(a.y - b.y) > 1e-3f)
                to.fail("a fence runs straight along x or z, level, for up to 60 m");
            const float h = n.has("height") ? n.at("height").number(0.5f, 3.0f) : 1.1f;
            const engine::Colour c = colour(n, "#7a6a52");
            // Posts stand at most 2.5 m apart, with one at each end: 6 m gives ceil(2.4) + 1 = 4
            // posts, 2 m apart. The length is above 0 here, so there are at least two posts and
            // the division by posts - 1 below is sound.
            const int posts = int(std::ceil(length / 2.5f)) + 1;
            for (int k = 0; k < posts; ++k) {
                const glm::vec3 q = a + (b - a) * (float(k) / float(posts - 1));
                part("Post", q + glm::vec3(0, h / 2, 0), {0.12f, h, 0.12f}, shade(c, 0.8f),
                     "planks", true);
            }
            const glm::vec3 mid = (a + b) * 0.5f;
            const glm::vec3 rail =
                along_x ? glm::vec3(length, 0.08f, 0.06f) : glm::vec3(0.06f, 0.08f, length);
            // Rail heights are fractions of the fence's height: at the default 1.1 they sit at
            // 0.44 and 0.99. Rails are solid like the posts, so the gaps between posts cannot be
            // walked through.
            for (float y : {0.4f, 0.9f})
                part("Rail", mid + glm::vec3(0, h * y, 0), rail, c, "planks", true);
        } else if (kind == "decal") {
            // A mark lying on the ground: oil, paint, a crack. It takes no room.
            n.object({"kind", "position", "size", "colour"});
            // The pair is checked by hand because Node has a getter for three numbers only.
            const Node size = n.at("size");
            if (!size.raw().is_array() || size.raw().size() != 2)
                size.fail("must be [width, depth]");
            const glm::vec2 wd{size[0].positive(50), size[1].positive(50)};
            const glm::vec3 p = n.at("position").vec3();
            // The centre is at 0.012 and the thickness 0.02, so the slab spans 0.002 to 0.022
            // above the given point. The small lift keeps its underside from sharing a plane with
            // the ground, which would flicker.
            part("Decal", p + glm::vec3(0, 0.012f, 0), {wd.x, 0.02f, wd.y}, colour(n, "#3a3a3a"),
                 "", false);
        } else {
            n.at("kind").fail(
                fmt::format("\"{}\" is not a prop (crate, barrel, lamp, fence, decal)", kind));
        }
    }

private:
    // Appends one box and returns a reference to it for further changes. The reference must be
    // used before the next part is added, because the vector may then move its storage. Names
    // combine the prop's index and the part, such as "Prop3Post", so several parts of one prop can
    // share a name.
    LevelBox& part(const char* what, glm::vec3 centre, glm::vec3 size, engine::Colour c,
                   const char* texture, bool solid) {
        LevelBox& b = out_.emplace_back();
        b.name = fmt::format("Prop{}{}", index_, what);
        b.position = centre;
        b.size = size;
        b.colour = c;
        b.texture = texture;
        b.solid = solid;
        return b;
    }
    static engine::Colour colour(const Node& n, const char* fallback) {
        if (n.has("colour")) return n.at("colour").colour();
        // The fallback goes through the same parser as a colour from the file. Node only points at
        // the temporary json, which lives to the end of this statement, long enough for colour()
        // to return its value.
        return Node(json(fallback), n.path()).colour();
    }
    // Darkens the colour channels and leaves alpha alone.
    static engine::Colour shade(engine::Colour c, float f) {
        return {c.r * f, c.g * f, c.b * f, c.a};
    }

    std::vector<LevelBox>& out_;
    std::size_t index_;
};

// --- the whole file

class LevelReader {
public:
    // Fills the given level in the order its checks need: bounds before any position, boxes and
    // props before any standing point. A Fault leaves the level half filled, and parse_level_data
    // then returns nothing instead of it.
    LevelReader(LevelData& level) : l_(level) {}

    void read(const Node& root, const std::string& scene) {
        root.object({"scene", "bounds", "sky", "light", "fog", "ambience", "music", "go_cue",
                     "boss_arrival", "boss_warning", "enemy_templates", "boss_templates", "pickups",
                     "spawn_sets", "boxes", "ledges", "props"});
        const Node name = root.at("scene");
        l_.scene = name.string();
        // Catches a file copied for another scene whose "scene" entry was not changed.
        if (l_.scene != scene)
            name.fail(fmt::format("names \"{}\", but this file is for \"{}\"", l_.scene, scene));

        const Node bounds = root.at("bounds").object({"min", "max"});
        l_.bounds_min = bounds.at("min").vec3();
        l_.bounds_max = bounds.at("max").vec3();
        for (int a = 0; a < 3; ++a)
            if (l_.bounds_min[a] >= l_.bounds_max[a])
                bounds.fail("min must be below max on every axis");

        l_.sky = root.at("sky").colour();
        const Node light = root.at("light").object({"colour", "direction", "ambient"});
        l_.light.colour = light.at("colour").colour();
        const Node dir = light.at("direction");
        const glm::vec3 d = dir.vec3();
        // The length test refuses a vector that does point down but is too short to normalise with
        // any accuracy.
        if (d.y >= 0.0f || glm::length(d) < 1e-4f) dir.fail("must point down (y below 0)");
        l_.light.direction = glm::normalize(d);
        l_.light.ambient = light.at("ambient").number(0, 1);
        // Must come after the sky is read, because fog without a colour of its own takes the
        // sky's.
        if (root.has("fog")) fog(root.at("fog"));
        if (root.has("ambience")) ambience(root.at("ambience"));

        l_.music = tune(root.at("music"));
        l_.go_cue = tune(root.at("go_cue"));

        const Node arrival =
            root.at("boss_arrival").object({"colour", "radius", "height", "seconds"});
        l_.boss_arrival.colour = arrival.at("colour").colour();
        l_.boss_arrival.radius = arrival.at("radius").positive(10);
        l_.boss_arrival.height = arrival.at("height").positive(40);
        l_.boss_arrival.seconds = arrival.at("seconds").positive(10);

        const Node warning = root.at("boss_warning").object({"text", "colour", "blink_seconds"});
        l_.boss_warning.text = warning.at("text").string();
        l_.boss_warning.colour = warning.at("colour").colour();
        l_.boss_warning.blink_seconds = warning.at("blink_seconds").positive(5);

        l_.enemy_templates = characters(root.at("enemy_templates"));
        l_.boss_templates = characters(root.at("boss_templates"));

        // Boxes before spawn sets: every waypoint is checked against the ground they make.
        const Node boxes = root.at("boxes");
        const std::size_t count = boxes.array(1, "boxes");
        for (std::size_t i = 0; i < count; ++i) {
            // Only the box's position is tested against the bounds; its extents may reach beyond
            // them.
            l_.boxes.push_back(level_box(boxes[i]));
            inside(boxes[i].at("position"), l_.boxes.back().position);
        }
        // Props join the same list before any standing point is checked, so a waypoint inside a
        // crate is refused just like one inside a wall.
        if (root.has("props")) props(root.at("props"));

        const Node sets = root.at("spawn_sets");
        const std::size_t n = sets.array(4, "spawn sets");
        // array() has already refused fewer than 4; this refuses more. A set's index also selects
        // its minimum counts in spawn_set.
        if (n != 4) sets.fail(fmt::format("must hold exactly 4 spawn sets, has {}", n));
        for (std::size_t s = 0; s < 4; ++s)
            spawn_set(sets[s], s, l_.spawn_sets[s]);

        // Pickups and ledge tops are standing points as well, so they too are read after the boxes
        // and props.
        if (root.has("pickups")) pickups(root.at("pickups"));
        if (root.has("ledges")) ledges(root.at("ledges"));
    }

private:
    // Points exactly on the bounds pass. The bounds must have been read before the first call.
    void inside(const Node& where, glm::vec3 p) const {
        for (int a = 0; a < 3; ++a)
            if (p[a] < l_.bounds_min[a] || p[a] > l_.bounds_max[a])
                where.fail(fmt::format("({}, {}, {}) is outside the level bounds", p.x, p.y, p.z));
    }
    // Accepts a point only if it is within the bounds, has ground within 0.35 above or below it,
    // and leaves room for a body. A point at height 1 over a floor at 0 is refused as floating.
    // The point is returned as written; it is not snapped to the ground.
    glm::vec3 standing_point(const Node& n) const {
        const glm::vec3 p = n.vec3();
        inside(n, p);
        const auto ground = l_.ground_under(p);
        if (!ground || std::abs(*ground - p.y) > 0.35f)
            n.fail(fmt::format("({}, {}, {}) is not on walkable ground", p.x, p.y, p.z));
        if (!l_.body_clear(p))
            n.fail(fmt::format("({}, {}, {}) is inside a solid box", p.x, p.y, p.z));
        return p;
    }
    Placement placement(const Node& n) const {
        n.object({"position", "yaw"});
        Placement p;
        p.position = standing_point(n.at("position"));
        p.yaw = n.at("yaw").number(-360, 360);
        return p;
    }
    void fog(const Node& n) {
        n.object({"colour", "start", "end"});
        l_.fog.colour = n.has("colour") ? n.at("colour").colour() : l_.sky;
        l_.fog.start = n.at("start").number(0, 1000);
        // `start` serves as the exclusive lower limit, so the end always lies beyond it and the
        // fog's range cannot have zero width.
        l_.fog.end = n.at("end").positive(2000, l_.fog.start);
    }
    void ambience(const Node& n) {
        n.object({"bed", "volume"});
        static constexpr std::pair<const char*, Ambience::Bed> kBeds[] = {
            {"machinery", Ambience::Bed::machinery}, {"village", Ambience::Bed::village},
            {"wind", Ambience::Bed::wind},           {"traffic", Ambience::Bed::traffic},
            {"blizzard", Ambience::Bed::blizzard},   {"jungle", Ambience::Bed::jungle}};
        const Node bed = n.at("bed");
        const std::string name = bed.string();
        const auto* it = std::find_if(std::begin(kBeds), std::end(kBeds),
                                      [&](const auto& b) { return name == b.first; });
        if (it == std::end(kBeds))
            bed.fail(fmt::format(
                "\"{}\" is not a sound bed (machinery, village, wind, traffic, blizzard, jungle)",
                name));
        l_.ambience.bed = it->second;
        l_.ambience.volume = n.at("volume").number(0, 1);
    }
    void props(const Node& n) {
        const std::size_t count = n.array(0);
        // Remembers where the props begin, so that prop_boxes counts boxes, not props. They are
        // appended after the file's own boxes, which makes them the last prop_boxes entries of the
        // list.
        const std::size_t first = l_.boxes.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Node prop = n[i];
            inside(prop.at("position"), prop.at("position").vec3());
            // Checked before PropBuilder looks at the keys; for a kind that takes no "to",
            // PropBuilder then refuses the key itself.
            if (prop.has("to")) inside(prop.at("to"), prop.at("to").vec3());
            PropBuilder(l_.boxes, i).read(prop);
        }
        l_.prop_boxes = l_.boxes.size() - first;
    }
    void pickups(const Node& n) {
        n.object({"respawn_seconds", "items"});
        l_.pickup_respawn_seconds = n.at("respawn_seconds").number(0, 3600);
        const Node items = n.at("items");
        const std::size_t count = items.array(0);
        for (std::size_t i = 0; i < count; ++i) {
            const Node item = items[i].object({"kind", "position", "amount"});
            PickupItem p;
            const Node kind = item.at("kind");
            const std::string k = kind.string();
            if (k == "ammo")
                p.kind = PickupItem::Kind::ammo;
            else if (k == "health")
                p.kind = PickupItem::Kind::health;
            else
                kind.fail(fmt::format("\"{}\" is not a pickup (ammo, health)", k));
            p.position = standing_point(item.at("position"));
            // The fraction is cut off, so 2.9 gives 2. A health amount of 0.5 becomes 0 and is
            // refused below, while ammo may be 0.
            p.amount = int(item.at("amount").number(0, 1000));
            if (p.kind == PickupItem::Kind::health && p.amount == 0)
                item.at("amount").fail("a health pack must give more than 0");
            l_.pickups.push_back(p);
        }
    }
    // Only the centre is held to the bounds. Unlike a ledge's top, the volume needs no ground
    // beneath it and may overlap solid boxes.
    Ledge::Volume volume(const Node& n) const {
        n.object({"position", "size"});
        Ledge::Volume v;
        v.position = n.at("position").vec3();
        inside(n.at("position"), v.position);
        v.size = box_size(n.at("size"));
        return v;
    }
    void ledges(const Node& n) {
        const std::size_t count = n.array(0);
        for (std::size_t i = 0; i < count; ++i) {
            const Node one = n[i].object({"name", "top", "climb", "approach"});
            Ledge l;
            l.name = one.at("name").string();
            l.top = standing_point(one.at("top"));
            l.climb = volume(one.at("climb"));
            l.approach = volume(one.at("approach"));
            l_.ledges.push_back(l);
        }
    }
    // Reads one set into `out`. The least numbers of boss points and routes depend on the set's
    // index; larger numbers are accepted. The start, each boss point and each waypoint must pass
    // standing_point, so the boxes and props have to be in the level by now.
    void spawn_set(const Node& n, std::size_t index, SpawnSet& out) const {
        n.object({"player_start", "boss_points", "routes"});
        out.player_start = placement(n.at("player_start"));
        const Node bosses = n.at("boss_points");
        const std::size_t nb = bosses.array(kMinBossPoints[index], "boss points");
        for (std::size_t i = 0; i < nb; ++i)
            out.boss_points.push_back(placement(bosses[i]));
        const Node routes = n.at("routes");
        const std::size_t nr = routes.array(kMinRoutes[index], "routes");
        for (std::size_t r = 0; r < nr; ++r) {
            const Node route = routes[r];
            const std::size_t nw = route.array(2, "waypoints");
            // The reference stays valid while the inner loop runs, because no other route is added
            // until this one is complete.
            auto& waypoints = out.routes.emplace_back();
            for (std::size_t w = 0; w < nw; ++w)
                waypoints.push_back(standing_point(route[w]));
        }
    }

    LevelData& l_;
};

}  // namespace

// Turns the text into a checked level, or returns nothing with `error` set to one line that starts
// with the file's name. Reading stops at the first fault, so only that one is reported. On success
// `error` is left as it was.
std::optional<LevelData> parse_level_data(std::string_view text, const std::string& scene,
                                          const std::string& file, std::string& error) {
    // Declared outside the try block because the nodes used further down point into it.
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // parse_error derives from json::exception, so it has to be caught first; it alone carries
        // the byte position.
        error = fmt::format("[{}] byte {}: not valid JSON", file, e.byte);
        return std::nullopt;
    } catch (const json::exception& e) {  // a number too large for a double
        std::string what = e.what();
        // The library's messages start with an identifier in square brackets; this drops it along
        // with the space behind it.
        what = what.substr(what.find(']') + 2);
        error = fmt::format("[{}] not valid JSON: {}", file, what);
        return std::nullopt;
    }
    LevelData level;
    level.file = file;
    try {
        // The constructor only stores a reference, so the temporary reader writes straight into
        // `level`.
        LevelReader(level).read(Node(root, ""), scene);
    } catch (const Fault& f) {
        error = fmt::format("[{}] {}: {}", file, f.where, f.what);
        return std::nullopt;
    }
    return level;
}

std::optional<LevelData> load_level_data(const std::filesystem::path& path,
                                         const std::string& scene, std::string& error) {
    // Opened as binary so that the byte position in a parse error matches the file on every
    // platform, with no line-end conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("[{}] cannot be read", path.string());
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    auto level = parse_level_data(ss.str(), scene, path.filename().string(), error);
    // The path is set only here; a level parsed straight from text has just its file name.
    if (level) level->path = path;
    return level;
}

// --- ground checks

namespace {
// standing_point uses the same 0.35 as a literal, so a change here has to be made there too.
constexpr float kStep = 0.35f;       // what a walker steps up without a jump
constexpr float kBodyRadius = 0.3f;  // a soldier's half width
constexpr float kBodyHeight = 1.8f;
}  // namespace

// Returns the highest solid top under the point that is no more than 0.35 above it, or nothing
// when there is none. For a point at height 0 on a floor with a 1.2 high crate, the crate's top is
// too high and the answer is the floor's 0; body_clear is what notices the crate. There is no
// limit downwards, so callers compare the result with the point's own height.
std::optional<float> LevelData::ground_under(glm::vec3 p) const {
    std::optional<float> best;
    for (const LevelBox& b : boxes) {
        if (!b.solid) continue;
        const glm::vec3 lo = b.min(), hi = b.max();
        if (p.x < lo.x || p.x > hi.x || p.z < lo.z || p.z > hi.z) continue;
        if (hi.y > p.y + kStep) continue;
        if (!best || hi.y > *best) best = hi.y;
    }
    return best;
}

// Tests whether a standing body fits, by widening each solid box by 0.3 on all four sides and
// asking whether the point falls within. The body's footprint is thus a square. Merely touching a
// box is allowed.
bool LevelData::body_clear(glm::vec3 p) const {
    for (const LevelBox& b : boxes) {
        if (!b.solid) continue;
        const glm::vec3 lo = b.min(), hi = b.max();
        if (p.x <= lo.x - kBodyRadius || p.x >= hi.x + kBodyRadius) continue;
        if (p.z <= lo.z - kBodyRadius || p.z >= hi.z + kBodyRadius) continue;
        // Boxes low enough to step onto, the floor included, and boxes that start above the head
        // do not count. An underside 2 m above the feet passes; one at 1.5 m blocks.
        if (hi.y <= p.y + kStep || lo.y >= p.y + kBodyHeight) continue;
        return false;
    }
    return true;
}

// --- generated textures

const std::vector<std::string>& level_texture_names() {
    // The one list for both checking and making textures. A name added here also needs a branch in
    // texel(), or it comes out plain white.
    static const std::vector<std::string> names = {
        "concrete", "brick",   "sand",  "sandstone", "planks", "metal", "snow",  "stone",
        "grass",    "asphalt", "tiles", "leaves",    "camo",   "cloth", "armour"};
    return names;
}

namespace {

constexpr int kTex = 64;

// Repeatable noise: the same texel always gets the same value, on every machine.
float hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps in a defined way, which keeps the result the same everywhere. The
    // low 16 bits of the mixed value are scaled to 0..1, both ends included.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u +
                      std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Smooth noise that tiles at `cells` cells across the texture.
float smooth(float u, float v, int cells, int seed) {
    const float x = u * float(cells), y = v * float(cells);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // Cell corners are wrapped to 0..cells-1, so the corner past the last cell is corner 0 again
    // and opposite edges match. Adding `cells` before the second remainder keeps negative indices
    // in range.
    auto at = [&](int i, int j) {
        return hash((i % cells + cells) % cells, (j % cells + cells) % cells, seed);
    };
    // Eases the blend so that it flattens out at each cell corner; plain linear weights would show
    // the grid as creases.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Brightness 0..1 of a texel; the box's colour tints it.
float texel(const std::string& name, int x, int y) {
    const float u = (float(x) + 0.5f) / kTex, v = (float(y) + 0.5f) / kTex;
    const float grain = hash(x, y, 7);
    if (name == "concrete") return 0.78f + 0.14f * smooth(u, v, 8, 1) + 0.08f * grain;
    // The comparison counts as 0 or 1, so about 7 in 100 texels become light specks, brighter by
    // 0.2.
    if (name == "asphalt") return 0.7f + 0.1f * smooth(u, v, 16, 2) + 0.2f * (grain > 0.93f);
    if (name == "sand") return 0.82f + 0.12f * smooth(u, v, 4, 3) + 0.06f * grain;
    if (name == "snow") return 0.9f + 0.07f * smooth(u, v, 6, 4) + 0.03f * grain;
    if (name == "grass") return 0.65f + 0.2f * smooth(u, v, 8, 5) + 0.15f * grain;
    if (name == "leaves") return 0.55f + 0.35f * smooth(u, v, 16, 6) + 0.1f * grain;
    if (name == "metal") {
        const bool seam = x % 16 == 0;
        return seam ? 0.6f : 0.82f + 0.1f * smooth(u, v, 2, 8) + 0.05f * std::sin(float(x) * 0.8f);
    }
    if (name == "planks") {
        const bool gap = y % 16 == 0;
        // u is scaled down to a fifth, which stretches the noise along x so that the streaks run
        // the length of the boards.
        return gap ? 0.45f : 0.75f + 0.15f * smooth(u * 0.2f, v, 8, 9) + 0.08f * grain;
    }
    if (name == "brick" || name == "sandstone" || name == "stone" || name == "tiles") {
        // Brick and sandstone have 8 rows, giving blocks 16 wide and 8 high; stone has 4 rows and
        // blocks of 32 by 16; tiles are 16 by 16. Every odd row is shifted by half a block, except
        // for tiles, which line up.
        const int rows = name == "tiles" ? 4 : name == "stone" ? 4 : 8;
        const int h = kTex / rows, w = name == "tiles" ? h : 2 * h;
        const int row = y / h;
        const int shift = (name == "tiles") ? 0 : (row % 2) * w / 2;
        const bool mortar = y % h == 0 || (x + shift) % w == 0;
        // Hashed by block and not by texel, so each block has one shade of its own.
        const float block = hash((x + shift) / w, row, 11);
        if (mortar) return name == "tiles" ? 0.7f : 0.55f;
        return 0.72f + 0.16f * block + 0.08f * smooth(u, v, 8, 12) + 0.04f * grain;
    }
    if (name == "camo") {
        // The sum runs from 0 to 1.5 and is cut at 0.6 and 0.95 into three flat tones with hard
        // edges.
        const float n = smooth(u, v, 4, 13) + 0.5f * smooth(u, v, 8, 14);
        return n < 0.6f ? 0.62f : n < 0.95f ? 0.85f : 1.0f;
    }
    if (name == "cloth") return 0.8f + 0.12f * float((x + y) % 4 < 2) + 0.08f * grain;
    if (name == "armour") {
        const bool plate = x % 32 == 0 || y % 21 == 0;
        return plate ? 0.5f : 0.78f + 0.15f * smooth(u, v, 4, 15);
    }
    return 1.0f;
}

}  // namespace

void register_level_textures(engine::Textures& textures) {
    for (const std::string& name : level_texture_names()) {
        // Names already present are left alone, so repeated calls do no work twice and a texture
        // put in earlier under the same name is kept.
        if (textures.find(name) != engine::kNoTexture) continue;
        std::vector<std::uint8_t> rgba(std::size_t(kTex) * kTex * 4);
        for (int y = 0; y < kTex; ++y)
            for (int x = 0; x < kTex; ++x) {
                // Clamped before the cast, since a value above 1 would not fit in a byte. The same
                // value goes to all three colour channels, so 0.5 becomes the grey 127.
                const auto b = std::uint8_t(std::clamp(texel(name, x, y), 0.0f, 1.0f) * 255.0f);
                std::uint8_t* px = &rgba[(std::size_t(y) * kTex + x) * 4];
                px[0] = px[1] = px[2] = b;
                px[3] = 255;
            }
        textures.put(name, kTex, kTex, std::move(rgba));
    }
}

// --- tunes

namespace {

float oscillator(Wave w, double phase) {  // phase in cycles
    // Only the fraction of a cycle counts, so the phase may grow without limit. Sine and triangle
    // reach 1 and -1, while square and saw stay within 0.6, as they sound louder at the same peak.
    const double f = phase - std::floor(phase);
    switch (w) {
        case Wave::sine:
            return float(std::sin(f * 6.283185307179586));
        case Wave::square:
            return f < 0.5 ? 0.6f : -0.6f;
        case Wave::triangle:
            return float(f < 0.5 ? 4 * f - 1 : 3 - 4 * f);
        case Wave::saw:
            return float(2 * f - 1) * 0.6f;
    }
    return 0.0f;
}

// Adds `line` to `mix`, looping it until the mix is full; each note fades in and out so that
// note changes do not click.
void render_line(const std::vector<Note>& line, Wave w, float volume, double samples_per_beat,
                 std::vector<float>& mix) {
    // A tune without a bass gets here with an empty line; leaving also avoids the remainder by
    // zero below.
    if (line.empty()) return;
    std::size_t at = 0, i = 0;
    while (at < mix.size()) {
        const Note& n = line[i++ % line.size()];
        const auto length = std::size_t(double(n.beats) * samples_per_beat);
        // A note shorter than one sample would never move `at` forward, and a line made only of
        // such notes would loop forever.
        if (length == 0) break;
        // A hundredth of a second, or a quarter of the note if that is shorter. The fade-out takes
        // three times as long, so together they fill at most the whole note and never overlap. For
        // notes under 4 samples the fade is 0 and neither branch below runs, so nothing is divided
        // by zero.
        const std::size_t fade = std::min<std::size_t>(length / 4, engine::kAudioRate / 100);
        for (std::size_t k = 0; k < length && at + k < mix.size(); ++k) {
            // A rest adds nothing, but its length still moves the position on after the loop.
            if (n.hz <= 0.0f) continue;
            float env = 1.0f;
            if (k < fade) env = float(k) / float(fade);
            if (length - k < fade * 3) env = float(length - k) / float(fade * 3);
            // Added to what is there, so that the melody and the bass share one buffer. The phase
            // starts from 0 at each note.
            mix[at + k] +=
                volume * env * oscillator(w, double(k) * double(n.hz) / engine::kAudioRate);
        }
        at += length;
    }
}

}  // namespace

// Renders the tune to one clip as long as one pass of the melody. At tempo 120 a beat lasts half a
// second, so 8 beats make 4 seconds. The bass is a triangle wave at 80% of the volume, repeated or
// cut off to fit.
std::shared_ptr<const engine::AudioClip> render_tune(const Tune& tune, const std::string& name) {
    const double samples_per_beat = 60.0 / double(tune.tempo) * engine::kAudioRate;
    double beats = 0;
    for (const Note& n : tune.melody)
        beats += n.beats;
    std::vector<float> mix(std::size_t(beats * samples_per_beat), 0.0f);
    render_line(tune.melody, tune.wave, tune.volume, samples_per_beat, mix);
    render_line(tune.bass, Wave::triangle, tune.volume * 0.8f, samples_per_beat, mix);
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = name;
    clip->samples.reserve(mix.size());
    // Melody and bass together can reach 1.8 at full volume, so the sum is clamped before the
    // conversion. The factor 32000 keeps the result inside the 16-bit range of 32767.
    for (float s : mix)
        clip->samples.push_back(std::int16_t(std::clamp(s, -1.0f, 1.0f) * 32000.0f));
    return clip;
}

}  // namespace content
