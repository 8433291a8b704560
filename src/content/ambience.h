// The quiet sound bed under each location, made in code: a loop of wind, machines, streets or
// jungle that joins its own start without a seam.
#pragma once

#include <memory>
#include <string>

#include "content/level_data.h"

namespace content {

inline constexpr float kAmbienceSeconds = 12.0f;  // one turn of the loop

// `ambience` as a looping clip named `name`, its loudest sample at its volume; null when silent.
std::shared_ptr<const engine::AudioClip> render_ambience(const Ambience& ambience,
                                                         const std::string& name);

}  // namespace content
