// The scroll hint of a list that can outgrow its panel: an up arrow, a down arrow or both, by how
// far the list is scrolled (its scroll value, 1 at the top). Between the bands it leaves the
// arrows as they were, so they do not flicker at a band's edge.
#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
class ScrollView;
}  // namespace engine

namespace game {

class ArrowPointing : public engine::Component {
public:
    engine::ScrollView* scrollBar = nullptr;  // the list whose scroll value is read
    engine::GameObject* upArrow = nullptr;
    engine::GameObject* downArrow = nullptr;

    // The arrows for the scroll value `v` when the hint starts, and then once a frame.
    void show_at_start(float v);
    void show_for(float v);

    void start() override;
    void update() override;

private:
    void show(bool up, bool down);
};

}  // namespace game
