/*
 * Checks that the [transfer] section is read with key case and surrounding blanks ignored,
 * trailing "; " text and "#" lines skipped, and later lines overriding earlier ones, while
 * unparsable or negative values and a missing file keep the defaults.
 */
#include "modules/liveupdate/transfer_settings.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace liveupdate {
namespace {

TEST(TransferSettings, ReadsKnownKeysAndKeepsDefaultsForTheRest)
{
    const testutil::TempDir dir;
    const std::string path = dir.path() + "liveupdate.ini";
    std::ofstream(path) << "[transfer]\n connecttimeout = 3 ; seconds\nLowSpeedTime=abc\nLowSpeedLimit = -5\n"
                           "# LowSpeedTime = 9\nLowSpeedTime = 4\r\n";
    TransferSettings s = ReadTransferSettings(path);
    EXPECT_EQ(s.connectTimeout, 3);
    EXPECT_EQ(s.lowSpeedLimit, TransferSettings{}.lowSpeedLimit);
    EXPECT_EQ(s.lowSpeedTime, 4);
    EXPECT_EQ(ReadTransferSettings("/nonexistent/liveupdate.ini").connectTimeout, TransferSettings{}.connectTimeout);
}

}  // namespace
}  // namespace liveupdate
