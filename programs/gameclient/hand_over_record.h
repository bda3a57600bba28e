// What the console stand-in notes beside itself, for the tests that start
// it: "client-saw.ini", a copy of the "tn.ini" it found, and
// "client-args", its arguments one a line (UTF-8). Each is written whole
// under its name, "client-args" last, so that a reader who finds that file
// finds both complete.
#pragma once

#include <string>
#include <vector>

namespace gameclient {

// False when a file could not be written.
bool RecordHandOver(const std::vector<std::wstring>& arguments);

}  // namespace gameclient
