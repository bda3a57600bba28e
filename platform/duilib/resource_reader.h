// Skin resources (XML files, images) by name: from the resource archive
// (resource path + zip name) when one is set, else the plain file in the
// resource path.
#pragma once

#include <string>

namespace DuiLib {

bool ReadResource(const std::wstring& name, std::string& bytes);

}  // namespace DuiLib
