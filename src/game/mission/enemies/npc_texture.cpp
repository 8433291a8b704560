#include "game/mission/enemies/npc_texture.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace game {

void NPCTexture::start() {
    auto* renderer = game_object().get<engine::MeshRenderer>();
    if (enemyTexture.empty() || !renderer) {
        engine::log::warning("Enemies: [{}] {}, it keeps the template's look", game_object().name,
                             renderer ? "no skins to draw from" : "no renderer for its skin");
        return;
    }
    const int index = world().random().range(0, int(enemyTexture.size()));
    engine::log::info("Texture {}", index);
    // The renderer belongs to this enemy alone, so the skin changes no other enemy.
    renderer->texture = enemyTexture[std::size_t(index)];
}

}  // namespace game
