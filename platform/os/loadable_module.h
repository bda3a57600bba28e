// Run-time loading of the modules the launcher finds by file name (shared
// objects or DLLs named as the game ships them, "LiveUpdate.dll" for one):
// dlopen on POSIX systems, LoadLibraryW on Windows.
#pragma once

#include <string>

namespace os {

// An opaque handle of a loaded module; null for none.
using ModuleHandle = void*;

// Loads the module file name from dir (which ends with a separator) and,
// when there is none there, by the dynamic loader's normal search. Null when
// neither loads; error then receives the loader's reason for the copy in
// dir when that one exists but cannot be loaded (dlerror's text; on Windows
// "error N: message" with the system's error code), else stays empty.
ModuleHandle LoadModule(const std::wstring& dir, const std::wstring& name, std::string& error);

// The address of an exported symbol, or null.
void* FindModuleSymbol(ModuleHandle module, const char* symbol);

// Unloads a module LoadModule returned (null is ignored).
void UnloadModule(ModuleHandle module);

}  // namespace os
