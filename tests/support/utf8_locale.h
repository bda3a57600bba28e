// Tests that pass UTF-8 names through the C library's multibyte text want
// the locale's text to be UTF-8. Windows names and wx text are UTF-16
// there, so nothing needs setting.
#pragma once

#include <cstdlib>

namespace testsupport {

inline bool UseUtf8Locale()
{
#ifdef _WIN32
    return true;
#else
    return setenv("LC_ALL", "C.UTF-8", 1) == 0;
#endif
}

}  // namespace testsupport
