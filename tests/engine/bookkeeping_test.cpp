// What the scene keeps between frames: the components a frame visits, the matrices of objects
// and whether an object is active under its parents, against changes made in the middle of a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gui.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

std::vector<std::string> g_calls;

class Ticker : public Component {
public:
    explicit Ticker(std::string tag) : tag_(std::move(tag)) {}
    void update() override {
        g_calls.push_back(tag_);
        if (on_update) on_update();
    }
    std::function<void()> on_update;

private:
    std::string tag_;
};

// Its update is out of the scene's sight; it must be called all the same.
class HiddenHook : public Component {
    void update() override { g_calls.push_back("hidden"); }
};

class Label : public Component {
    void on_gui(Gui& gui) override { gui.label({0, 0, 100, 20}, "score"); }
};

class BookkeepingTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    std::vector<std::string> frame() {
        g_calls.clear();
        t.step();
        return g_calls;
    }
    std::size_t meshes_drawn() const { return t.world.last_draw().meshes.size(); }
    TestWorld t;
};

using Calls = std::vector<std::string>;

TEST_F(BookkeepingTest, ChangesDuringAnUpdateReachTheRestOfThatFrameAsAScanWould) {
    Ticker* early = nullptr;
    Ticker* late = nullptr;
    t.load("S", [&](Scene& s) {
        early = &s.create("Early").add<Ticker>("early");
        auto& boss = s.create("Boss").add<Ticker>("boss");
        late = &s.create("Late").add<Ticker>("late");
        s.create("Victim").add<Ticker>("victim");
        s.create("Hidden").add<HiddenHook>();
        boss.on_update = [&boss, &s] {
            GameObject& me = boss.game_object();
            if (me.components().size() == 1) {
                // Added to this object: runs this frame, after the current one.
                me.add<Ticker>("boss-added");
                // Added to an object already passed: waits for the next frame.
                s.find("Early")->add<Ticker>("early-added");
                s.find("Late")->get<Ticker>()->set_enabled(false);
                s.destroy(*s.find("Victim"));
                s.create("New").add<Ticker>("new");  // its first update is next frame
            }
        };
    });
    EXPECT_EQ(frame(), (Calls{"early", "boss", "boss-added", "hidden"}));
    EXPECT_EQ(frame(), (Calls{"early", "early-added", "boss", "boss-added", "hidden", "new"}));
    late->set_enabled(true);
    early->game_object().set_active(false);
    EXPECT_EQ(frame(), (Calls{"boss", "boss-added", "late", "hidden", "new"}));
    EXPECT_EQ(t.scene().find_any("Victim"), nullptr);
}

TEST_F(BookkeepingTest, DrawListsFollowEnablingActivationReparentingAndDestroy) {
    GameObject* room = nullptr;
    GameObject* crate = nullptr;
    MeshRenderer* lamp = nullptr;
    t.load("S", [&](Scene& s) {
        s.create("Camera").add<Camera>();
        room = &s.create("Room");
        crate = &s.create("Crate", room);
        crate->add<MeshRenderer>();
        s.create("Lid", crate).add<MeshRenderer>();
        lamp = &s.create("Lamp").add<MeshRenderer>();
    });
    t.step();
    EXPECT_EQ(meshes_drawn(), 3u);
    EXPECT_EQ(t.world.last_draw().cameras.size(), 1u);

    room->set_active(false);  // hides the crate and its lid with it
    t.step();
    EXPECT_EQ(meshes_drawn(), 1u);
    EXPECT_EQ(t.scene().find("Lid"), nullptr);

    crate->set_parent(nullptr);  // out from under the hidden room: shown again
    t.step();
    EXPECT_EQ(meshes_drawn(), 3u);
    EXPECT_NE(t.scene().find("Lid"), nullptr);

    crate->set_parent(room);
    lamp->set_enabled(false);
    room->set_active(true);
    t.scene().find("Camera")->get<Camera>()->set_enabled(false);
    t.step();
    EXPECT_EQ(meshes_drawn(), 2u);
    EXPECT_TRUE(t.world.last_draw().cameras.empty());

    t.scene().destroy(*crate);  // with the lid
    t.step();
    EXPECT_EQ(meshes_drawn(), 0u);
    lamp->set_enabled(true);
    t.step();
    EXPECT_EQ(meshes_drawn(), 1u);
}

TEST_F(BookkeepingTest, WorldMatricesFollowFieldWritesUpTheChainAndNewParents) {
    GameObject *base = nullptr, *arm = nullptr, *hand = nullptr, *other = nullptr;
    t.load("S", [&](Scene& s) {
        base = &s.create("Base");
        arm = &s.create("Arm", base);
        hand = &s.create("Hand", arm);
        other = &s.create("Other");
        hand->add<MeshRenderer>();
    });
    arm->transform.set_local_position({0, 1, 0});
    hand->transform.set_local_position({0, 0, -1});
    EXPECT_EQ(hand->transform.position(), glm::vec3(0, 1, -1));

    base->transform.set_local_position({10, 0, 0});  // two levels up
    EXPECT_EQ(hand->transform.position(), glm::vec3(10, 1, -1));
    base->transform.set_local_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    EXPECT_NEAR(hand->transform.forward().x, -1.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(hand->transform.position(), glm::vec3(9, 1, 0)), 0.0f, 1e-5f);

    // Other sits where Arm sat, unrotated, its matrix built before the move; the hand's own
    // fields changed last. The same fields under a new parent are still a new place.
    other->transform.set_local_position({0, 1, 0});
    EXPECT_EQ(other->transform.position(), glm::vec3(0, 1, 0));
    hand->transform.set_local_position({0, 0, -2});
    EXPECT_NEAR(glm::distance(hand->transform.position(), glm::vec3(8, 1, 0)), 0.0f, 1e-5f);
    t.step();  // the draw list has the hand under the base too
    EXPECT_NEAR(
        glm::distance(glm::vec3(t.world.last_draw().meshes.at(0).model[3]), glm::vec3(8, 1, 0)),
        0.0f, 1e-5f);
    hand->set_parent(other);
    EXPECT_EQ(hand->transform.position(), glm::vec3(0, 1, -2));
    EXPECT_EQ(hand->transform.forward(), glm::vec3(0, 0, -1));
    t.step();
    EXPECT_EQ(t.world.last_draw().meshes.at(0).model,
              glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, -2)));

    other->transform.set_local_scale({2, 2, 2});
    t.step();
    EXPECT_EQ(glm::vec3(t.world.last_draw().meshes.at(0).model[3]), glm::vec3(0, 1, -4));
}

namespace {

bool same_bits(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Field values where matrix arithmetic goes wrong first: signed zeros, the smallest and largest
// floats, and, where `odd` asks, infinities and NaN.
float awkward(std::mt19937& rng, bool odd) {
    const float picks[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 1e-30f, 3e38f, -3e38f, 1.0f, -1.0f};
    const float odd_picks[] = {std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
    switch (rng() % 4) {
        case 0:
            return picks[rng() % std::size(picks)];
        case 1:
            if (odd) return odd_picks[rng() % std::size(odd_picks)];
            [[fallthrough]];
        default:
            return std::uniform_real_distribution<float>(-50.0f, 50.0f)(rng);
    }
}

// A transform's matrix as glm builds it from the fields.
glm::mat4 local_of(const Transform& t) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), t.local_position());
    m *= glm::mat4_cast(t.local_rotation());
    return glm::scale(m, t.local_scale());
}

// To the bit, but that a NaN's bits may follow the order a compiler put two operands in.
bool same_matrix(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!same_bits(&a[c][r], &b[c][r], sizeof a[c][r]) &&
                !(std::isnan(a[c][r]) && std::isnan(b[c][r])))
                return false;
    return true;
}

}  // namespace

TEST_F(BookkeepingTest, PlacesAndDrawMatricesAgreeWithTheMatricesBitForBit) {
    // A top object answers its place and turn from its fields; they must be what its matrix
    // says, to the sign of a zero. A child's draw matrix is its world matrix, zero signs aside.
    constexpr int kObjects = 400;
    std::vector<GameObject*> tops, parts;
    t.load("S", [&](Scene& s) {
        for (int i = 0; i < kObjects; ++i) {
            tops.push_back(&s.create("Top"));
            parts.push_back(&s.create("Part", tops.back()));
            parts.back()->add<MeshRenderer>();
        }
        for (int i = 0; i < kObjects; i += 4)  // and a few two or three levels down
            s.create("Tip", &s.create("Joint", parts[std::size_t(i)]));
    });
    std::vector<GameObject*> placed = parts;
    for (const auto& o : t.scene().objects())
        if (o->name == "Joint" || o->name == "Tip") placed.push_back(o.get());
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        const bool odd = round == 0;  // the first round's places, not its draws, are checked
        for (int i = 0; i < kObjects; ++i) {
            std::vector<GameObject*> mine{tops[std::size_t(i)], parts[std::size_t(i)]};
            for (GameObject* c : parts[std::size_t(i)]->transform.children())
                mine.insert(mine.end(), {c, c->transform.children().front()});
            for (GameObject* o : mine) {
                Transform& tr = o->transform;
                tr.set_local_position({awkward(rng, odd), awkward(rng, odd), awkward(rng, odd)});
                tr.set_local_scale({awkward(rng, odd), awkward(rng, odd), awkward(rng, odd)});
                tr.set_local_rotation(i % 3 == 0 ? glm::quat(awkward(rng, odd), awkward(rng, odd),
                                                             awkward(rng, odd), awkward(rng, odd))
                                                 : glm::angleAxis(awkward(rng, false),
                                                                  glm::normalize(glm::vec3(
                                                                      1, awkward(rng, false), 0))));
            }
            const Transform& top = tops[std::size_t(i)]->transform;
            const glm::mat4 world = top.world_matrix();
            const glm::vec3 place = top.position(), from_matrix(world[3]);
            const glm::quat turn = top.rotation();
            ASSERT_TRUE(same_bits(&place, &from_matrix, sizeof place)) << i;
            ASSERT_TRUE(same_bits(&turn, &top.local_rotation(), sizeof turn)) << i;
            ASSERT_TRUE(same_matrix(world, local_of(top))) << i;
        }
        for (GameObject* part : placed) {
            // Asked first, the place is worked out on its own; the matrix then fills the cache.
            // Asked again, the kept place answers.
            const glm::vec3 place = part->transform.position();
            const glm::vec3 again = part->transform.position();
            const glm::mat4 world = part->transform.world_matrix();
            const glm::vec3 from_matrix(world[3]);
            ASSERT_TRUE(same_bits(&place, &from_matrix, sizeof place)) << part->id();
            ASSERT_TRUE(same_bits(&again, &from_matrix, sizeof again)) << part->id();
            // The chain's product as glm makes it, child first.
            glm::mat4 m = local_of(part->transform);
            for (const GameObject* p = part->transform.parent(); p; p = p->transform.parent())
                m = local_of(p->transform) * m;
            ASSERT_TRUE(same_matrix(world, m)) << part->id();
        }
        if (odd) continue;
        t.step();
        const auto& meshes = t.world.last_draw().meshes;
        ASSERT_EQ(meshes.size(), std::size_t(kObjects));
        for (int i = 0; i < kObjects; ++i) {
            const glm::mat4 world = parts[std::size_t(i)]->transform.world_matrix();
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) {
                    const float a = meshes[std::size_t(i)].model[c][r], b = world[c][r];
                    ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << i << " " << c << r;
                }
        }
    }
}

TEST_F(BookkeepingTest, UiUnderAnInactiveParentTakesNoTouchesAndDrawsNothing) {
    GameObject* screen = nullptr;
    t.load("S", [&](Scene& s) {
        screen = &s.create("Screen");
        GameObject& ui = s.create("Canvas", screen);
        ui.add<Canvas>();
        s.create("Play", &ui).add<Button>().place(Anchor::centre, {0, 0}, {200, 80});
        s.create("Back", &ui).add<Image>().place(Anchor::top_left, {10, 10}, {50, 50});
        s.create("Score", screen).add<Label>();
    });
    t.step();
    // The back image and the score label; the button has no picture of its own.
    EXPECT_EQ(t.world.last_draw().screen.size(), 2u);
    ASSERT_NE(t.world.ui().find_element("Play"), nullptr);

    screen->set_active(false);
    t.step();
    EXPECT_TRUE(t.world.last_draw().screen.empty());
    EXPECT_EQ(t.world.ui().find_element("Play"), nullptr);
    EXPECT_FALSE(t.tap("Play"));

    screen->set_active(true);
    t.scene().find("Canvas")->get<Canvas>()->set_enabled(false);
    EXPECT_EQ(t.world.ui().find_element("Play"), nullptr);
}

// Level pieces are drawn from a list kept between frames; whatever changes which of them show
// (or where they hang) must still reach the draw list, and moving things around them still move.
TEST_F(BookkeepingTest, KeptStaticPiecesFollowSwitchingRehangingAndDestroy) {
    GameObject *level = nullptr, *wall = nullptr, *crate = nullptr, *runner = nullptr;
    t.load("S", [&](Scene& s) {
        level = &s.create("Level");
        for (GameObject** piece : {&wall, &crate}) {
            *piece = &s.create(piece == &wall ? "Wall" : "Crate", level);
            (*piece)->add<MeshRenderer>().static_geometry = true;
        }
        crate->transform.set_local_position({3, 0, 0});
        runner = &s.create("Runner");
        runner->add<MeshRenderer>();
    });
    // The objects drawn, in list order, and the crate's place when it is drawn.
    auto drawn = [&] {
        t.step();
        std::vector<std::string> names;
        for (const MeshDraw& m : t.world.last_draw().meshes)
            names.push_back(t.scene().find_id(m.object)->name);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(drawn(), (Names{"Wall", "Crate", "Runner"}));
    runner->transform.set_local_position({0, 0, 5});
    EXPECT_EQ(drawn(), (Names{"Wall", "Crate", "Runner"}));
    EXPECT_EQ(glm::vec3(t.world.last_draw().meshes.at(2).model[3]), glm::vec3(0, 0, 5));

    level->set_active(false);
    EXPECT_EQ(drawn(), (Names{"Runner"}));
    level->set_active(true);
    crate->get<MeshRenderer>()->set_enabled(false);
    EXPECT_EQ(drawn(), (Names{"Wall", "Runner"}));
    crate->get<MeshRenderer>()->set_enabled(true);
    crate->set_parent(runner);  // now carried by the runner, 3 m along from it
    EXPECT_EQ(drawn(), (Names{"Wall", "Crate", "Runner"}));
    EXPECT_EQ(glm::vec3(t.world.last_draw().meshes.at(1).model[3]), glm::vec3(3, 0, 5));
    runner->set_active(false);  // an object that was not above any piece when it was kept
    EXPECT_EQ(drawn(), (Names{"Wall"}));
    runner->set_active(true);

    t.scene().destroy(*wall);
    GameObject& post = t.scene().create("Post", level);
    post.add<MeshRenderer>().static_geometry = true;
    EXPECT_EQ(drawn(), (Names{"Crate", "Post", "Runner"}));
}

TEST_F(BookkeepingTest, TagLookUpsFollowRetaggingInCreationOrder) {
    GameObject *a = nullptr, *b = nullptr, *c = nullptr;
    t.load("S", [&](Scene& s) {
        a = &s.create("A");
        b = &s.create("B");
        c = &s.create("C");
        c->tag = "Enemy";
        a->tag = "Enemy";
    });
    Scene& s = t.scene();
    auto names = [&](std::string_view tag) {
        std::vector<std::string> out;
        for (const GameObject* o : s.find_all_with_tag(tag))
            out.push_back(o->name);
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("Enemy"), (Names{"A", "C"}));
    b->tag = "Enemy";
    EXPECT_EQ(names("Enemy"), (Names{"A", "B", "C"}));
    a->tag = "Dead";
    EXPECT_EQ(names("Enemy"), (Names{"B", "C"}));
    EXPECT_EQ(names("Dead"), (Names{"A"}));
    EXPECT_EQ(s.find_with_tag("Enemy"), b);
    c->tag = "Untagged";
    EXPECT_EQ(names("Enemy"), (Names{"B"}));
    EXPECT_EQ(names("Untagged"), (Names{"C"}));

    s.destroy(*b);  // gone from the look-ups at once, and from the lists once removed
    EXPECT_TRUE(names("Enemy").empty());
    t.step();
    GameObject& d = s.create("D");
    d.tag = "Enemy";
    EXPECT_EQ(names("Enemy"), (Names{"D"}));
    EXPECT_EQ(s.find_with_tag("Nothing"), nullptr);
}

// Rectangles are kept while the UI is drawn: a move of an element or of its parent between frames
// reaches the next frame's picture, and a read between frames sees the move at once.
TEST_F(BookkeepingTest, UiRectanglesFollowLayoutChangesBetweenFrames) {
    UIElement *panel = nullptr, *icon = nullptr;
    t.load("S", [&](Scene& s) {
        GameObject& canvas = s.create("Canvas");
        canvas.add<Canvas>();
        GameObject& p = s.create("Panel", &canvas);
        panel = &p.add<Image>().place(Anchor::top_left, {100, 100}, {200, 200});
        icon = &s.create("Icon", &p).add<Image>().place(Anchor::top_left, {10, 20}, {30, 30});
    });
    auto icon_drawn = [&] {
        t.step();
        const float scale = t.world.ui_scale();
        const Rect r = t.world.last_draw().screen.at(1).rect;
        return glm::vec2(r.x, r.y) / scale;
    };
    EXPECT_EQ(icon_drawn(), glm::vec2(110, 120));
    panel->position = {300, 100};
    EXPECT_EQ(icon->rect().x, 310.0f);
    EXPECT_EQ(icon_drawn(), glm::vec2(310, 120));
    icon->position = {0, 0};
    EXPECT_EQ(icon_drawn(), glm::vec2(300, 100));
}

}  // namespace
