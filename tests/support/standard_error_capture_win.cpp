/*
 * Redirects stderr through the C runtime's descriptor calls. _dup2 returns 0 on success, so any
 * other value drops the saved copy and leaves the capture inactive.
 */
#include "support/standard_error_capture.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

namespace testsupport {

namespace {
constexpr int kStandardError = 2;
}

StandardErrorCapture::StandardErrorCapture(const std::filesystem::path& file)
{
    std::fflush(stderr);
    // _O_BINARY keeps captured bytes free of text-mode line-end changes, and _O_NOINHERIT keeps
    // child processes from getting this descriptor.
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return;
    saved_ = _dup(kStandardError);
    if (saved_ >= 0 && _dup2(fd, kStandardError) != 0) {
        _close(saved_);
        saved_ = -1;
    }
    _close(fd);
}

StandardErrorCapture::~StandardErrorCapture()
{
    if (!active()) return;
    std::fflush(stderr);
    _dup2(saved_, kStandardError);
    _close(saved_);
}

}  // namespace testsupport
