/*
 * Opens the archive through minizip's unzOpen64 with the native path.
 */
#include "zip_archive.h"

namespace platform_zip {

ZipArchive::ZipArchive(const os::NativeString& path) : handle_(unzOpen64(path.c_str())) {}

}  // namespace platform_zip
