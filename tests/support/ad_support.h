// Rewarded videos in tests: a network that loads and plays in a couple of seconds.
#pragma once

#include "content/ad_services.h"

namespace testing_support {

inline content::AdServicesSettings quick_ads() {
    content::AdServicesSettings s;
    s.network.load_seconds = 0.5;
    s.network.video_seconds = 2.0;
    s.network.skip_after_seconds = 1.0;
    return s;
}

}  // namespace testing_support
