#include "file_path.h"

namespace liveupdate {

std::filesystem::path FilePath(const std::string& utf8)
{
    return std::filesystem::path(utf8);
}

}  // namespace liveupdate
