// A level file of assets/levels: read for each of the mission scenes, it is a level or one line
// that says what is wrong.
#include <cstdlib>

#include "content/level_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    static const char* const scenes[] = {"My_Scene_Industrial", "My_Scene_Dust", "My_Scene_Desert",
                                         "My_Scene_City",       "My_Scene_Snow", "My_Scene_Aztec"};
    if (size == 0) return 0;
    // The first byte picks the scene the file is read for; the rest is the file.
    const std::string scene = scenes[data[0] % 6];
    std::string error;
    auto level =
        content::parse_level_data(fuzz::text(data + 1, size - 1), scene, scene + ".json", error);
    if (!level && error.empty()) std::abort();
    if (level) {
        (void)level->ground_under(glm::vec3(0.0f, 10.0f, 0.0f));
        (void)level->body_clear(glm::vec3(0.0f));
    }
    return 0;
}
