// A private X server for one test: Xvfb on a display number it picks
// itself, stopped (and reaped) when the object goes away.
#pragma once

#include "subprocess.h"

#include <memory>
#include <string>

namespace e2e {

class XvfbServer {
public:
    // Throws std::runtime_error when the server does not come up in time.
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The DISPLAY value, for example ":3".
    const std::string& Display() const { return display_; }

private:
    static std::string ReadDisplayNumber(int fd);

    std::unique_ptr<Subprocess> process_;
    std::string display_;
};

}  // namespace e2e
