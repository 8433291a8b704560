// The training scene "My_Scene_Training": a small walled compound with a shooting range, the
// kit's player with the eleven on-screen controls, and the guided tutorial over them (an
// instruction panel a control, each with a marker at its control, and the thank-you panel whose
// "Proceed" goes back to the menu).
#pragma once

namespace engine {
class Scene;
}
namespace game {
class InstructionController;
}

namespace content {

game::InstructionController& build_training_scene(engine::Scene& scene);

}  // namespace content
