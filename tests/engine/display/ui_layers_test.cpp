// How the renderer reorders a screen list into few draws: whatever overlaps keeps its order, so
// the picture is the one the list describes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/backend/sdl/ui_layers.h"

namespace {

using engine::UiLayers;

struct Quad {
    glm::vec4 box;
    std::uint32_t kind;
};

bool overlap(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}

// Arranges `quads` and checks what any arrangement must hold: every quad once, each group one
// kind, and of two overlapping quads the one listed first drawn first.
UiLayers arranged(const std::vector<Quad>& quads) {
    UiLayers layers;
    for (const Quad& q : quads)
        layers.add(q.box, q.kind);
    layers.arrange();
    const auto& order = layers.order();
    EXPECT_EQ(order.size(), quads.size());
    std::vector<std::size_t> position(quads.size(), quads.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        position[order[k]] = k;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        EXPECT_LT(position[i], quads.size()) << "quad " << i << " is not drawn";
        for (std::size_t j = i + 1; j < quads.size(); ++j) {
            if (overlap(quads[i].box, quads[j].box)) {
                EXPECT_LT(position[i], position[j]) << "quads " << i << " and " << j;
            }
        }
    }
    std::size_t next = 0;
    for (const UiLayers::Group& g : layers.groups()) {
        EXPECT_EQ(g.first, next);
        for (std::size_t k = g.first; k < g.first + g.count; ++k)
            EXPECT_EQ(quads[order[k]].kind, g.kind);
        next = g.first + g.count;
    }
    EXPECT_EQ(next, order.size());
    return layers;
}

}  // namespace

TEST(UiLayers, FewDrawsForAScreenAndTheOrderWhereQuadsOverlap) {
    constexpr std::uint32_t kPanel = 0, kLabel = 1, kIcon = 2;
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        std::size_t groups;
    };
    std::vector<Quad> buttons;  // ten buttons side by side, each a panel under its label
    for (int i = 0; i < 10; ++i) {
        const float x = float(i) * 100.0f;
        buttons.push_back({{x, 0, x + 90, 50}, kPanel});
        buttons.push_back({{x + 10, 10, x + 80, 40}, kLabel});
    }
    const std::vector<Case> cases = {
        {"panels in one draw, their labels in another", buttons, 2},
        {"quads that only touch need no order",
         {{{0, 0, 10, 10}, kLabel}, {{10, 0, 20, 10}, kPanel}, {{0, 10, 10, 20}, kLabel}},
         2},
        {"a panel over a label over a panel: three draws",
         {{{0, 0, 50, 50}, kPanel}, {{10, 10, 40, 40}, kLabel}, {{20, 20, 30, 30}, kPanel}},
         3},
        {"texts of one kind drawn over each other (an outline) stay in one draw",
         {{{0, 0, 50, 20}, kLabel}, {{1, 1, 51, 21}, kLabel}, {{2, 2, 52, 22}, kLabel}},
         1},
        {"an icon over a panel joins the labels' layer but not their draw",
         {{{0, 0, 50, 50}, kPanel}, {{5, 5, 20, 20}, kIcon}, {{25, 5, 45, 20}, kLabel}},
         3},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(arranged(c.quads).groups().size(), c.groups);
    }

    // Many quads of a few kinds thrown about at random: still drawn in an order that shows the
    // same picture, and in fewer draws than quads.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(0.0f, 600.0f), extent(5.0f, 80.0f);
    std::vector<Quad> random;
    for (int i = 0; i < 200; ++i) {
        const float x = at(rng), y = at(rng);
        random.push_back({{x, y, x + extent(rng), y + extent(rng)}, std::uint32_t(rng() % 3)});
    }
    EXPECT_LT(arranged(random).groups().size(), random.size() / 2);
}
