/*
 * Points descriptor 2 at a file while the object lives, then restores the saved duplicate; any
 * failure leaves stderr as it was.
 */
#include "support/standard_error_capture.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

StandardErrorCapture::StandardErrorCapture(const std::filesystem::path& file)
{
    // Output already buffered goes to the old target before the switch.
    std::fflush(stderr);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && dup2(fd, STDERR_FILENO) < 0) {
        close(saved_);
        saved_ = -1;
    }
    close(fd);
}

StandardErrorCapture::~StandardErrorCapture()
{
    if (!active()) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace testsupport
