// The program's wxWidgets log caught for one test: what the library
// records (refused skins) is read back as text.
#pragma once

#include <wx/log.h>

#include <string>

namespace duitest {

class CapturedLog : public wxLog {
public:
    CapturedLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() override { wxLog::SetActiveTarget(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Every record so far, one line each (time stamp, "Error: ", text), and
    // forgets them.
    std::string Take()
    {
        std::string text;
        text.swap(text_);
        return text;
    }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        text_ += msg.utf8_string() + "\n";
    }

private:
    wxLog* previous_;
    std::string text_;
};

}  // namespace duitest
