// The local time zone of this process, set for a test from a TZ text
// ("UTC", "CET-1": the form the C library of both systems reads) and put
// back as it was when the object goes away.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    // Switches to another zone; the first one's original still comes back.
    void Set(const std::string& tz);

private:
    std::optional<std::string> saved_;
};

}  // namespace testsupport
