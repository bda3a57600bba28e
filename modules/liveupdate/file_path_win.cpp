#include "file_path.h"

#include "platform/os/text_conv.h"

namespace liveupdate {

std::filesystem::path FilePath(const std::string& utf8)
{
    return std::filesystem::path(os::FromUtf8(utf8));
}

}  // namespace liveupdate
