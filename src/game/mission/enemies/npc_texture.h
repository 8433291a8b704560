// Gives each enemy one skin drawn from its template's list when it starts, so that enemies made
// from one template look different. The skin stays for the enemy's life.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/textures.h"

namespace game {

class NPCTexture : public engine::Component {
public:
    std::vector<engine::TextureId> enemyTexture;  // the skins to draw from; must not be empty

    void start() override;
};

}  // namespace game
