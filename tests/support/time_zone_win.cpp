#include "time_zone.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

// The C runtime's local time reads its own copy of TZ, set through
// _putenv_s and read again by _tzset.
ScopedTimeZone::ScopedTimeZone(const std::string& tz)
{
    if (const char* old = std::getenv("TZ")) saved_ = old;
    Set(tz);
}

ScopedTimeZone::~ScopedTimeZone()
{
    // An empty value removes the variable.
    _putenv_s("TZ", saved_ ? saved_->c_str() : "");
    _tzset();
}

void ScopedTimeZone::Set(const std::string& tz)
{
    _putenv_s("TZ", tz.c_str());
    _tzset();
}

}  // namespace testsupport
