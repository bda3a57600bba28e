// The standard error stream (where the C library's stderr writes, also
// inside libraries) sent to a file while the object lives.
#pragma once

#include <filesystem>

namespace testsupport {

class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const std::filesystem::path& file);
    // Flushes stderr and gives the stream back.
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // False when the stream could not be redirected.
    bool active() const { return saved_ >= 0; }

private:
    int saved_ = -1;  // the stream's earlier descriptor
};

}  // namespace testsupport
