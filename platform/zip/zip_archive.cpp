/*
 * Closes the archive handle, if one was opened, on destruction.
 */
#include "zip_archive.h"

namespace platform_zip {

ZipArchive::~ZipArchive()
{
    if (handle_) unzClose(handle_);
}

}  // namespace platform_zip
