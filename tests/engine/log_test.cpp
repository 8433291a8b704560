// Log lines stay one line each whatever text from outside they carry.
#include <gtest/gtest.h>

#include "engine/log.h"

namespace {

TEST(Log, ControlBytesFromOutsideShowEscapedAndPlainTextIsUntouched) {
    engine::LogCapture log;
    engine::log::info("Ads: initialised with game id {}", "ab\n[error] fake\x1b[2J");
    engine::log::warning("Splash: plain text, digits 123 and punctuation [ok]");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, "Ads: initialised with game id ab\\x0a[error] fake\\x1b[2J");
    EXPECT_EQ(log.lines()[1].text, "Splash: plain text, digits 123 and punctuation [ok]");
}

}  // namespace
