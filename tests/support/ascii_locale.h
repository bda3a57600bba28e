// Tests that show names outside ASCII pass whatever the locale want a
// session with no locale set, whose text encoding holds ASCII only. Windows
// names and wx text are UTF-16 whatever the code page, so nothing needs
// setting there.
#pragma once

#include <cstdlib>

namespace testsupport {

inline bool UseAsciiLocale()
{
#ifdef _WIN32
    return true;
#else
    return setenv("LC_ALL", "C", 1) == 0;
#endif
}

}  // namespace testsupport
