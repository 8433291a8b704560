// One check of a screen rectangle against another, within float rounding of layout arithmetic.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/geometry.h"

namespace testing_support {

inline void expect_near(const engine::Rect& got, const engine::Rect& want,
                        const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-3f) << what;
    EXPECT_NEAR(got.h, want.h, 1e-3f) << what;
}

}  // namespace testing_support
