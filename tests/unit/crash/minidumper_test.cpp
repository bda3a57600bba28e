// The dump writer with stand-in modules: which "DBGHELP.DLL" is taken, what
// it is called with, the question and the error messages (shown only when
// not silent), and the dump file left behind.
#include "launcher/crash/crash_note.h"
#include "launcher/crash/dump_files.h"
#include "launcher/crash/minidumper.h"

#include "platform/duilib/headless/headless_testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DuiLib::Headless::MessageBoxRecord;
using testsupport::TempDir;

// Which prebuilt DBGHELP.DLL, if any, a test puts into the program directory: None leaves the
// directory without one, and each other value names a build under FAKE_DBGHELP_DIR.
enum class Module { None, Records, Fails, NoExport };

// Maps a module to its subdirectory under FAKE_DBGHELP_DIR. None gives an empty string, which
// InstallModule never uses because it copies nothing for None.
std::string ModuleDir(Module m)
{
    switch (m) {
    case Module::Records: return "fake_dbghelp_records";
    case Module::Fails: return "fake_dbghelp_fails";
    case Module::NoExport: return "fake_dbghelp_no_export";
    case Module::None: break;
    }
    return {};
}

// Widens each byte to one wchar_t without decoding, so an ASCII path keeps its text as a wide
// string.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Lets a test choose the dump path and the error description.
class TestDumper : public MiniDumper {
public:
    // With path left empty the base class names the dump itself; silent reaches the base through
    // HandedOver.
    TestDumper(bool silent, std::optional<std::wstring> path, std::wstring description)
        : MiniDumper(HandedOver{silent}), path_(std::move(path)), description_(std::move(description))
    {
    }
    // Read after WriteDump, so a test can compare the path the writer settled on with the files
    // left behind and the message texts.
    const std::wstring& DumpFilePath() const { return dumpFilePath; }

protected:
    // A given path is used exactly as it stands and the base naming is skipped; without one the
    // base chooses the name.
    void PrepareDumpFilePath() override
    {
        if (path_) {
            dumpFilePath = *path_;
        } else {
            MiniDumper::PrepareDumpFilePath();
        }
    }
    // Becomes the description at the top of the question; left empty by default, so the question
    // then begins "error:\n\n\n".
    std::wstring ErrorDescription() override { return description_; }

private:
    std::optional<std::wstring> path_;
    std::wstring description_;
};

class MiniDumperTest : public ::testing::Test {
protected:
    // Every test starts with no recorded boxes and the answer yes. The signal is SIGSEGV, so the
    // module's record shows signal=11. pointers_ points at members of the fixture, so it stays
    // valid for the whole test.
    void SetUp() override
    {
        DuiLib::Headless::ClearMessageBoxes();
        DuiLib::Headless::SetMessageBoxAnswer(IDYES);
        signal_.si_signo = SIGSEGV;
        pointers_ = EXCEPTION_POINTERS{&signal_, &context_};
    }
    // Leaves the headless answer at IDOK for whatever runs after this fixture.
    void TearDown() override { DuiLib::Headless::SetMessageBoxAnswer(IDOK); }

    // A program directory of its own for each module: the system keeps a
    // module it cannot unload (a C++ one may not be) under its path.
    void InstallModule(Module m)
    {
        // A new TempDir on each call, and replacing dir_ destroys the previous one. Each loop case
        // therefore sees an empty directory, and Dumps counts only its own files.
        dir_ = std::make_unique<TempDir>();
        if (m != Module::None)
            fs::copy_file(std::string(FAKE_DBGHELP_DIR) + ModuleDir(m) + "/DBGHELP.DLL", Dir() / "DBGHELP.DLL");
    }
    // The tests append names straight onto this text (DirName() + L"launcher"), relying on it
    // ending with a separator.
    const fs::path& Dir() const { return dir_->path(); }
    std::wstring DirName() const { return Wide(dir_->dir()); }

    // Runs the writer's steps for a crash of this thread; the dump path used.
    std::wstring Write(bool silent, std::optional<std::wstring> path = std::nullopt, std::wstring description = {})
    {
        // RecordCrash comes first, so the time and the crash pointers are in place when WriteDump
        // runs. The thread id is the kernel's one from gettid, which is the value the module
        // prints as thread=.
        TestDumper dumper(silent, std::move(path), std::move(description));
        dumper.RecordCrash(kCrashTime, &pointers_);
        dumper.WriteDump(getpid(), static_cast<pid_t>(syscall(SYS_gettid)), DirName() + L"launcher");
        return dumper.DumpFilePath();
    }

    // Only names ending in .dmp are counted, so DBGHELP.DLL and version.ini are left out. A
    // symlink named like a dump is counted even when its target does not exist.
    std::vector<fs::path> Dumps() const
    {
        std::vector<fs::path> dumps;
        for (const auto& e : fs::directory_iterator(Dir()))
            if (e.path().extension() == ".dmp") dumps.push_back(e.path());
        return dumps;
    }

    // A fixed crash time, so a test can recompute the name the writer derives with
    // crash::DumpFileName.
    static constexpr std::int64_t kCrashTime = 1797262212;
    std::unique_ptr<TempDir> dir_;
    siginfo_t signal_{};
    ucontext_t context_{};
    EXCEPTION_POINTERS pointers_{};
};

// The text of the question as the tests expect it. Its type is MB_YESNO, while every other box is
// MB_OK.
std::wstring Question(const std::wstring& description, const std::wstring& path)
{
    return L"There was an unexpected error:\n\n" + description +
           L"\nWould you like to save a diagnostic file?\n\nFilename: " + path;
}

TEST_F(MiniDumperTest, OutcomesByModuleSilenceAndAnswer)
{
    // A marker in the table, swapped for the real question once Write has returned the path.
    // "(save failed)" is handled the same way, since both texts contain that path.
    const std::wstring question = L"(question)";
    const struct {
        const char* name;
        Module module;
        bool silent;
        int answer;
        std::vector<std::wstring> boxes;  // question stands for the question text
        bool dumpKept;
    } cases[] = {
        {"no module", Module::None, false, IDYES, {L"DBGHELP.DLL not found"}, false},
        {"no module, silent", Module::None, true, IDYES, {}, false},
        {"no export", Module::NoExport, false, IDYES, {L"DBGHELP.DLL too old"}, false},
        {"no export, silent", Module::NoExport, true, IDYES, {}, false},
        {"answered no", Module::Records, false, IDNO, {question}, false},
        {"answered yes", Module::Records, false, IDYES, {question}, true},
        {"silent", Module::Records, true, IDNO, {}, true},
        {"module fails", Module::Fails, false, IDYES, {question, L"(save failed)"}, false},
        {"module fails, silent", Module::Fails, true, IDYES, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the recorded boxes, sets its own answer and gets a fresh directory, so
        // nothing carries over from the case before.
        DuiLib::Headless::ClearMessageBoxes();
        DuiLib::Headless::SetMessageBoxAnswer(c.answer);
        InstallModule(c.module);

        const std::wstring path = Write(c.silent);

        std::vector<std::wstring> expected;
        for (const std::wstring& box : c.boxes) {
            if (box == question) {
                expected.push_back(Question(L"", path));
            } else if (box == L"(save failed)") {
                // The message the Fails module leads to, with the error number the test expects it
                // to report.
                expected.push_back(L"Failed to save dump file to '" + path + L"' (error 28)");
            } else {
                expected.push_back(box);
            }
        }
        std::vector<std::wstring> shown;
        for (const MessageBoxRecord& box : DuiLib::Headless::MessageBoxes()) {
            shown.push_back(box.text);
            EXPECT_EQ(box.owner, nullptr);
            EXPECT_EQ(box.caption, L"Error");
            // rfind(..., 0) == 0 tests whether the text starts with "There was". Only the question
            // asks yes or no.
            EXPECT_EQ(box.type, box.text.rfind(L"There was", 0) == 0 ? MB_YESNO : MB_OK);
        }
        EXPECT_EQ(shown, expected);
        // The "silent" case answers IDNO and still keeps its dump, because no question is asked
        // when the writer is silent.
        EXPECT_EQ(Dumps().size(), c.dumpKept ? 1u : 0u);
    }
}

TEST_F(MiniDumperTest, ModuleGetsTheCrashAndTheLauncherNote)
{
    InstallModule(Module::Records);
    // Read into the launcher note beside the program name. The next test shows the Version lines
    // are left out when this file is absent.
    testsupport::WriteFile(Dir() / "version.ini", "[Version]\nVersion=2.5.1\nLVersion=9\n");

    const std::wstring path = Write(true);

    // The name starts with the program path followed by "launcher_" (9 characters), with the crash
    // time after it.
    EXPECT_EQ(path.substr(0, DirName().size() + 9), DirName() + L"launcher_");
    const std::string dump = testsupport::ReadFile(fs::path(std::string(path.begin(), path.end())));
    // The module writes one line per argument it was given: the process, the dump type and
    // callback, the thread, the client-pointers flag, the signal and the extra stream that carries
    // the note.
    const std::string expected = "fake DBGHELP.DLL\n"
                                 "process=-1 " + std::to_string(getpid()) + "\n"
                                 "type=0 callback=null\n"
                                 "thread=" + std::to_string(syscall(SYS_gettid)) + "\n"
                                 "client pointers=0\n"
                                 "signal=11\n"
                                 "stream " + std::to_string(crash::kLauncherNoteStream) + ":\n"
                                 "Program=launcher\nVersion=2.5.1\nLVersion=9\n";
    EXPECT_EQ(dump, expected);
    // Only the owner may read or write the dump; perms::all masks out any other bits.
    EXPECT_EQ(fs::status(std::string(path.begin(), path.end())).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(MiniDumperTest, NoteWithoutReadableVersionFile)
{
    InstallModule(Module::Records);
    const std::wstring path = Write(true);
    const std::string dump = testsupport::ReadFile(fs::path(std::string(path.begin(), path.end())));
    EXPECT_NE(dump.find(":\nProgram=launcher\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Version="), std::string::npos) << dump;
}

TEST_F(MiniDumperTest, DerivedDumperChoosesPathAndDescription)
{
    InstallModule(Module::Records);
    // The directory "missing" does not exist, so the file cannot be created. The question still
    // shows this chosen path.
    const std::wstring unwritable = DirName() + L"missing/crash.dmp";

    Write(false, unwritable, L"Access violation\n");

    const std::vector<MessageBoxRecord> boxes = DuiLib::Headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Question(L"Access violation\n", unwritable));
    EXPECT_EQ(boxes[1].text, L"Failed to create dump file '" + unwritable + L"' (error 2)");
    EXPECT_TRUE(Dumps().empty());
}

// A link planted under a dump name, leading where the player may not write:
// the writer (perhaps root) must neither create nor write its target.
TEST_F(MiniDumperTest, PlantedLinkUnderTheDumpNameIsNeverWrittenThrough)
{
    // The same planted link is tested both when the writer picks the name and when a derived
    // dumper insists on it.
    const struct {
        const char* name;
        bool chosenPath;  // a derived dumper insists on the link's name
    } cases[] = {
        {"the next dump name", false},
        {"the name a derived dumper chose", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallModule(Module::Records);
        const fs::path target = Dir() / "owned-by-someone-else";
        const std::wstring name = crash::DumpFileName(L"launcher", kCrashTime);
        const fs::path link = Dir() / std::string(name.begin(), name.end());
        fs::create_symlink(target, link);

        const std::wstring written = Write(true, c.chosenPath ? std::optional(DirName() + name) : std::nullopt);

        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        EXPECT_TRUE(fs::is_symlink(link));
        const fs::path dump(std::string(written.begin(), written.end()));
        if (c.chosenPath) {
            // The writer refuses to write through the link, so the link itself is the only .dmp
            // entry.
            EXPECT_EQ(Dumps(), std::vector<fs::path>{link});
        } else {
            // The writer moves to another name; that file is a regular file, and with the link
            // there are two .dmp entries.
            EXPECT_NE(dump, link);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dump)));
            EXPECT_EQ(Dumps().size(), 2u);
        }
    }
}

// All three writes use the same kCrashTime, so only something beyond the time in the name can keep
// the three files apart.
TEST_F(MiniDumperTest, CrashesInOneSecondGetNamesOfTheirOwn)
{
    InstallModule(Module::Records);
    std::vector<std::wstring> paths;
    for (int i = 0; i < 3; ++i) paths.push_back(Write(true));
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);
    EXPECT_EQ(Dumps().size(), 3u);
}

}  // namespace
