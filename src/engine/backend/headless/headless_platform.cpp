/*
 * Hands each pending background or quit request to one poll, then clears it, and records links
 * instead of opening them.
 */
#include "engine/backend/headless/headless_platform.h"

#include "engine/log.h"

namespace engine {

void HeadlessPlatform::poll(Input&, PlatformEvents& events) {
    events.entered_background = std::exchange(background_, false);
    events.quit = std::exchange(quit_, false);
}

bool HeadlessPlatform::open_url(const std::string& url) {
    urls_.push_back(url);
    log::info("Links: would open {}", url);
    return true;
}

}  // namespace engine
