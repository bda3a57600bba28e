/*
 * Sets TZ and calls tzset so local time follows it. The constructor first saves any earlier TZ,
 * which the destructor restores or removes.
 */
#include "time_zone.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

ScopedTimeZone::ScopedTimeZone(const std::string& tz)
{
    if (const char* old = std::getenv("TZ")) saved_ = old;
    Set(tz);
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (saved_) {
        setenv("TZ", saved_->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

void ScopedTimeZone::Set(const std::string& tz)
{
    setenv("TZ", tz.c_str(), 1);
    tzset();
}

}  // namespace testsupport
