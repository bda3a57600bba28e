// What the update panel's status line tells the player when the update
// cannot go on by itself, in the skin's language.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace update {

// The disk holding directory lacks room for the next step.
wxString NotEnoughSpaceText(const wxString& directory, std::uint64_t needed, std::uint64_t available);
// The installation is not whole until an update completes it.
wxString IncompleteText();
// A package failed half-way; the next start completes it.
wxString InstallFailedText();
// The next start completes an installation cut short.
wxString CompletingText();

}  // namespace update
