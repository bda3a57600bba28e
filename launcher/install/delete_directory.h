// Removing a directory tree (the download directory, a fresh
// installation's "data").
#pragma once

#include <wx/string.h>

#include <system_error>

// Removes path and everything below it; a symbolic link is removed, never
// followed. True on success; a path that does not exist is a failure, as it
// was for the shell's delete. error, when given, receives the reason.
bool DeleteDirectory(const wxString& path, std::error_code* error = nullptr);
