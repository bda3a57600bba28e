// Shared fixture pieces of the configuration tests: a program directory of
// their own, enciphering as an operator's tool would, and the log records
// the settings library emits.
#pragma once

#include "platform/os/program_dir.h"
#include "platform/os/text_conv.h"
#include "support/temp_dir.h"
#include "support/utf8_locale.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace configtest {

// The locale's text is UTF-8 in these tests.
inline const bool kUtf8Locale = testsupport::UseUtf8Locale();

// Independent of the launcher's code: byte i plus key byte (i mod 8).
inline std::string Encipher(const std::string& plain, const std::string& key = "HaLoMp583027rix4416")
{
    std::string out = plain;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) + static_cast<unsigned char>(key[i % 8]));
    return out;
}

inline wxString Wx(const std::filesystem::path& p)
{
    return wxString(os::FromNativePath(p.native()));
}

// Collects the records the library logs while the object lives.
class LogCapture : public wxLog {
public:
    LogCapture() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(previous_); }
    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, msg);
    }

private:
    wxLog* previous_;
};

// A test with its own program directory and the wx base library running.
class ProgramDirTest : public ::testing::Test {
protected:
    void SetUp() override { os::SetProgramDirectoryOverride(Wx(dir.path()).ToStdWstring() + L"/"); }
    void TearDown() override { os::SetProgramDirectoryOverride(L""); }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }

    wxInitializer wx;
    testsupport::TempDir dir;
};

class Settings : public ProgramDirTest {};

inline std::size_t FileCount(const std::filesystem::path& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

}  // namespace configtest
