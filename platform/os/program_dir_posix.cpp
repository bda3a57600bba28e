/*
 * Reads the /proc/self/exe link and converts its bytes from UTF-8; empty when the link cannot be
 * read.
 */
#include "program_dir_system.h"

#include "text_conv.h"

#include <unistd.h>

namespace os {

std::wstring ExecutablePathOfThisProcess()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return FromUtf8(std::string(buf, static_cast<std::size_t>(n)));
}

}  // namespace os
