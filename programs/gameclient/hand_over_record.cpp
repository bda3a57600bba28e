#include "hand_over_record.h"

#include "platform/os/program_dir.h"
#include "platform/os/replace_file.h"
#include "platform/os/text_conv.h"
#include "platform/os/whole_file.h"

namespace gameclient {

bool RecordHandOver(const std::vector<std::wstring>& arguments)
{
    const std::wstring dir = os::ProgramDirectory();
    os::FileBytes settings;
    // No "tn.ini" leaves no copy, as a copy of a missing file would.
    if (os::ReadWholeFile(dir + L"tn.ini", settings) &&
        !os::WriteFileReplacing(os::NativePath(dir + L"client-saw.ini"), settings.view()))
        return false;
    std::string lines;
    for (const std::wstring& argument : arguments) lines += os::ToUtf8(argument) + "\n";
    return os::WriteFileReplacing(os::NativePath(dir + L"client-args"), lines);
}

}  // namespace gameclient
