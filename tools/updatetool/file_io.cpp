/*
 * Reads and writes whole files by path, turning each path through liveupdate::FilePath before the
 * os layer sees it; a failure returns false with a message ending in the text for errno.
 */
#include "file_io.h"

#include "modules/liveupdate/file_path.h"
#include "platform/os/replace_file.h"
#include "platform/os/entry_status.h"
#include "platform/os/process_list.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace updatetool {

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(liveupdate::FilePath(path), std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode, bool exclusive,
                         std::string& error)
{
    os::EntryStatus st;
    // With exclusive, any existing entry at path fails the write before anything is written.
    if (exclusive && os::PathStatus(liveupdate::FilePath(path).native(), st)) {
        error = path + " exists already; it is not overwritten";
        return false;
    }
    os::ReplaceOptions options{mode, !exclusive};
    // The process id in the temporary name keeps two runs of the tool, writing beside the same
    // target, from sharing one temporary file.
    options.tempSuffix = ".tmp-" + std::to_string(os::CurrentProcessId());
    if (!os::WriteFileReplacing(liveupdate::FilePath(path).native(), bytes, options)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace updatetool
