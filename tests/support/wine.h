// Whether this Windows program runs under Wine, whose files are the host's
// (names of at most 255 bytes of UTF-8, paths of 4096): a case beyond those
// limits is skipped there. Always false on other systems.
#pragma once

namespace testsupport {

bool UnderWine();

}  // namespace testsupport
