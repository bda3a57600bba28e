// libcurl's global state for a test program: set up before its first test
// and cleaned up after its last. Including this header is enough; the
// registration below runs once per program.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace testsupport {

class CurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
    void TearDown() override { curl_global_cleanup(); }
};

inline const ::testing::Environment* const kCurlEnvironment =
    ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

}  // namespace testsupport
