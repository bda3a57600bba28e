// The Windows forms of the platform layer, run under Wine: the profile
// functions against a table of cases, text conversion, module loading with
// Windows error codes, processes by name, the installation lock, and the
// service manager cycle against the protection stand-in.
#include <windows.h>

#include "platform/os/child_process.h"
#include "platform/os/compatibility_layers.h"
#include "platform/os/loadable_module.h"
#include "platform/os/process_list.h"
#include "platform/os/profile.h"
#include "platform/os/program_dir.h"
#include "platform/os/service_command.h"
#include "platform/os/shell.h"
#include "platform/os/single_instance.h"
#include "platform/os/text_conv.h"
#include "platform/os/windows_service_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Polls until done holds, for at most 20 s: a wait for a state, never a
// pause.
bool Await(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        // The deadline is checked only after done fails, so a state that already holds returns
        // true at once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Each instance gets its own directory, made unique by the process id and a static counter, and
// removes it with everything in it on destruction.
class TempDir {
public:
    TempDir()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // For example, os-test-1234-0, then os-test-1234-1 for the next instance.
        path_ = fs::path(base) / ("os-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // With a trailing separator, as program directories are given.
    std::wstring Dir() const { return path_.wstring() + L"\\"; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // Binary mode writes "\r\n" exactly as given, so the profile cases control their own line
    // ends.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file without line-end translation; a missing file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory of the build (a path of the building machine, reached
// through Wine's drive Z:) as Windows names it.
std::wstring WindowsPath(const char* dir)
{
    std::wstring path = os::FromUtf8(dir);
    // Only a path starting at the root gains the drive: "/build/out" becomes "Z:\build\out".
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// The stand-ins of the build's program directory, else beside the test.
std::wstring BuiltProgram(const wchar_t* name)
{
#ifdef LAUNCHER_PROGRAM_DIR
    return WindowsPath(LAUNCHER_PROGRAM_DIR) + name;
#else
    return os::ProgramDirectory() + name;
#endif
}

// The test programs of the build, else beside the test.
std::wstring BuiltTool(const wchar_t* name)
{
#ifdef LAUNCHER_TOOLS_DIR
    return WindowsPath(LAUNCHER_TOOLS_DIR) + name;
#else
    return os::ProgramDirectory() + name;
#endif
}

struct ReadCase {
    const char* name;
    std::string text;
    std::wstring section, key, def;
    // The buffer size handed to the profile read, in characters, including its terminating zero.
    std::size_t buffer;
    std::wstring expected;
};

// 300 characters, more than a 255-character buffer holds.
const std::string kLong(300, 'x');

// The semantics our own implementation follows, held against the system's.
const ReadCase kReadCases[] = {
    {"plain", "[Web]\r\nTopUrl=http://a/\r\n", L"Web", L"TopUrl", L"d", 255, L"http://a/"},
    {"lf only", "[Web]\nTopUrl=http://a/\nX=1\n", L"Web", L"TopUrl", L"d", 255, L"http://a/"},
    {"no final line end", "[Web]\r\nTopUrl=v", L"Web", L"TopUrl", L"d", 255, L"v"},
    {"section case", "[wEB]\r\nTopUrl=v\r\n", L"Web", L"TopUrl", L"d", 255, L"v"},
    {"key case", "[Web]\r\ntopurl=v\r\n", L"Web", L"TOPURL", L"d", 255, L"v"},
    {"blanks around names and value", "  [ Web ]  \r\n \t TopUrl \t=  a b  \r\n", L"Web", L"TopUrl", L"d", 255, L"a b"},
    {"double quotes", "[Web]\r\nK=\" a b \"\r\n", L"Web", L"K", L"d", 255, L" a b "},
    {"single quotes", "[Web]\r\nK='x'\r\n", L"Web", L"K", L"d", 255, L"x"},
    {"unmatched quotes kept", "[Web]\r\nK=\"x'\r\n", L"Web", L"K", L"d", 255, L"\"x'"},
    {"first duplicate key wins", "[Web]\r\nK=1\r\nK=2\r\n", L"Web", L"K", L"d", 255, L"1"},
    {"missing section", "[Other]\r\nK=1\r\n", L"Web", L"K", L"def", 255, L"def"},
    {"missing key", "[Web]\r\nA=1\r\n", L"Web", L"K", L"def", 255, L"def"},
    {"key of another section", "[Web]\r\nA=1\r\n[Addr]\r\nK=2\r\n", L"Web", L"K", L"def", 255, L"def"},
    {"empty value is not the default", "[Web]\r\nK=\r\n", L"Web", L"K", L"def", 255, L""},
    {"value with equals", "[Web]\r\nK=a=b\r\n", L"Web", L"K", L"d", 255, L"a=b"},
    {"default loses trailing blanks", "", L"Web", L"K", L"def  ", 255, L"def"},
    {"value cut at 254", "[Web]\r\nK=" + kLong + "\r\n", L"Web", L"K", L"d", 255, std::wstring(254, L'x')},
    {"buffer of one", "[Web]\r\nK=abc\r\n", L"Web", L"K", L"d", 1, L""},
    {"buffer of none", "[Web]\r\nK=abc\r\n", L"Web", L"K", L"d", 0, L""},
    {"ansi text", "[Web]\r\nK=caf\xe9\r\n", L"Web", L"K", L"d", 255, L"caf\u00e9"},
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, ReturnsWhatTheCallerSees)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "a.ini", c.text);
    // Each case is written to its own a.ini in a fresh directory. A 255 buffer returns at most 254
    // characters, and a buffer of one or none returns an empty string.
    EXPECT_EQ(os::GetPrivateProfileString(c.section, c.key, c.def, c.buffer, (dir / "a.ini").wstring()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::ValuesIn(kReadCases), [](const auto& info) {
    std::string n = info.param.name;
    // Test names allow only letters, digits and underscores, so "lf only" becomes "lf_only".
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Profile, WritesNewFilesInTheAnsiCodePageAndListsSections)
{
    TempDir dir;
    const std::wstring path = (dir / "w.ini").wstring();
    ASSERT_TRUE(os::WritePrivateProfileString(L"Setting", L"Voice", L"82", path));
    // "setting" matches the existing [Setting] without regard to case, and the name keeps its
    // first spelling in the file.
    ASSERT_TRUE(os::WritePrivateProfileString(L"setting", L"Name", L"caf\u00e9", path));
    ASSERT_TRUE(os::WritePrivateProfileString(L"Web", L"K", L"v", path));
    // The file is written in code page 1252, so é is the single byte 0xE9, with CRLF line ends and
    // sections in the order they were first written.
    EXPECT_EQ(ReadBytes(dir / "w.ini"), "[Setting]\r\nVoice=82\r\nName=caf\xe9\r\n[Web]\r\nK=v\r\n");
    EXPECT_EQ(os::GetPrivateProfileString(L"SETTING", L"name", L"", 255, path), L"caf\u00e9");
    EXPECT_EQ(os::GetPrivateProfileSectionNames(255, path), (std::vector<std::wstring>{L"Setting", L"Web"}));
    os::ProfileFile file(path);
    EXPECT_EQ(file.GetString(L"Web", L"K", L"d", 255), L"v");
    EXPECT_EQ(file.GetString(L"Web", L"none", L"d", 255), L"d");
    // A file that does not exist yields the default.
    EXPECT_EQ(os::GetPrivateProfileString(L"Web", L"K", L"d", 255, (dir / "none.ini").wstring()), L"d");
}

TEST(TextConversion, Utf8AndTheAnsiCodePageRefuseWhatTheyCannotHold)
{
    // A character beyond the 16-bit range, held as a surrogate pair, becomes a single four-byte
    // UTF-8 sequence.
    EXPECT_EQ(os::ToUtf8(L"\u6e38\u620f \U0001F600"), "\xe6\xb8\xb8\xe6\x88\x8f \xf0\x9f\x98\x80");
    EXPECT_EQ(os::FromUtf8("\xe6\xb8\xb8\xf0\x9f\x98\x80"), L"\u6e38\U0001F600");
    // An invalid byte becomes U+FFFD instead of failing the conversion.
    EXPECT_EQ(os::FromUtf8("a\xff" "b"), L"a\uFFFD" L"b");
    std::string bytes;
    std::wstring text;
    ASSERT_EQ(GetACP(), 1252u) << "the cases below are for the Western code page";
    EXPECT_TRUE(os::ToAnsi(L"caf\u00e9", bytes));
    EXPECT_EQ(bytes, "caf\xe9");
    // No best-fit look-alike: a with macron is not taken for a.
    EXPECT_FALSE(os::ToAnsi(L"\u0101", bytes));
    // A character that the code page cannot hold makes ToAnsi fail.
    EXPECT_FALSE(os::ToAnsi(L"\u6e38", bytes));
    EXPECT_TRUE(os::FromAnsi("caf\xe9", text));
    EXPECT_EQ(text, L"caf\u00e9");
    // The lenient form returns the text directly instead of through a result flag.
    EXPECT_EQ(os::FromAnsiLenient("a\xe9"), L"a\u00e9");
}

TEST(Modules, LoadFromTheDirectoryWithWindowsErrorCodes)
{
    TempDir dir;
    std::string error;
    // A missing module returns null and leaves error empty, which tells it apart from a module
    // that fails to load.
    EXPECT_EQ(os::LoadModule(dir.Dir(), L"none.dll", error), nullptr);
    EXPECT_EQ(error, "");
    WriteBytes(dir / "bad.dll", "MZ but no module");
    EXPECT_EQ(os::LoadModule(dir.Dir(), L"bad.dll", error), nullptr);
    // rfind at position 0 checks that error starts with "error " followed by the Windows code.
    EXPECT_EQ(error.rfind("error " + std::to_string(ERROR_BAD_EXE_FORMAT), 0), 0u) << error;
    // Not in the directory: the system's search finds it.
    const os::ModuleHandle kernel = os::LoadModule(dir.Dir(), L"kernel32.dll", error);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(error, "");
    EXPECT_NE(os::FindModuleSymbol(kernel, "GetTickCount"), nullptr);
    EXPECT_EQ(os::FindModuleSymbol(kernel, "NoSuchExport"), nullptr);
    // The module is unloaded only after its symbols have been looked up.
    os::UnloadModule(kernel);
}

TEST(Processes, RunCapturesOutputAndQuotesArguments)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::string cmd = os::ToUtf8(system) + "\\cmd.exe";
    std::string output;
    // "two words" must arrive as one argument, and the echoed output is captured. The exit code
    // comes back as the result, and a program that cannot be started gives -1.
    EXPECT_EQ(os::RunProgram(cmd, {"/c", "echo", "two words"}, &output), 0);
    EXPECT_NE(output.find("two words"), std::string::npos) << output;
    EXPECT_EQ(os::RunProgram(cmd, {"/c", "exit", "7"}, nullptr), 7);
    EXPECT_EQ(os::RunProgram("C:\\no\\such.exe", {}, nullptr), -1);
}

TEST(Processes, StartedStandInIsFoundByNameAndTerminated)
{
    ASSERT_TRUE(os::StartProgram(BuiltProgram(L"reRare.exe"), L"x"));
    int pid = 0;
    ASSERT_TRUE(Await([&] {
        std::vector<os::ProcessInfo> processes;
        EXPECT_TRUE(os::ListProcesses(processes));
        for (const os::ProcessInfo& p : processes)
            if (p.exeName == "reRare.exe") pid = p.pid;
        return pid != 0;
    }));
    EXPECT_TRUE(os::ProcessExists(pid));
    EXPECT_NE(os::ExecutablePath(pid).find("reRare.exe"), std::string::npos);
    EXPECT_TRUE(os::TerminateProcess(pid));
    // Termination is not immediate, so the test waits until the process no longer exists.
    EXPECT_TRUE(Await([&] { return !os::ProcessExists(pid); }));
    EXPECT_FALSE(os::StartProgram(BuiltProgram(L"none.exe"), L""));
}

TEST(InstanceLock, OneHolderFrontRequestsAndNothingLeftBehind)
{
    TempDir dir;
    os::InstanceLock first, second;
    ASSERT_EQ(first.Acquire(dir.Dir()), os::InstanceLockResult::kAcquired);
    // A second lock in the same process is refused like one in another process.
    EXPECT_EQ(second.Acquire(dir.Dir()), os::InstanceLockResult::kHeldElsewhere);
    // A front request fails until the holder listens for requests.
    EXPECT_FALSE(os::AskRunningInstanceToFront(dir.Dir()));
    std::atomic<int> requests{0};
    ASSERT_TRUE(first.ListenForFrontRequests([&] { ++requests; }));
    EXPECT_TRUE(os::AskRunningInstanceToFront(dir.Dir()));
    EXPECT_TRUE(Await([&] { return requests == 1; }));
    // TakeOverHanded succeeds only for a lock that was handed over, and first handed nothing.
    EXPECT_FALSE(second.TakeOverHanded(dir.Dir())) << "nothing was handed over";
    first.Release();
    EXPECT_FALSE(os::AskRunningInstanceToFront(dir.Dir()));
    // Releasing removes launcher.lock, so nothing is left in the directory.
    EXPECT_FALSE(fs::exists(dir / "launcher.lock"));
    EXPECT_EQ(second.AcquireWaiting(dir.Dir(), 5000), os::InstanceLockResult::kAcquired);
}

// instance_holder DIR REPORT takes the handed lock over and reports it.
std::string AwaitReport(const fs::path& report)
{
    // Await's result is ignored: if no report appears, ReadBytes returns "" and the caller's
    // comparison fails.
    Await([&] { return fs::exists(report); });
    return ReadBytes(report);
}

TEST(InstanceLock, HandedToAStartedProgramStaysHeldWithoutAGap)
{
    TempDir dir;
    os::InstanceLock launcher;
    ASSERT_EQ(launcher.Acquire(dir.Dir()), os::InstanceLockResult::kAcquired);
    const std::wstring holder = BuiltTool(L"instance_holder.exe");

    const fs::path notHanded = dir / "not-handed.txt";
    // Started without handing the lock, the holder reports "not handed"; the .release file written
    // next lets it finish.
    ASSERT_TRUE(os::StartProgram(holder, os::JoinParameters({dir.Dir(), notHanded.wstring()})));
    EXPECT_EQ(AwaitReport(notHanded), "not handed");
    WriteBytes(dir / "not-handed.txt.release", "");

    const fs::path handed = dir / "handed.txt";
    // The true argument hands the lock to the started program, which takes it over before the
    // launcher releases.
    ASSERT_TRUE(os::StartProgram(holder, os::JoinParameters({dir.Dir(), handed.wstring()}), true));
    EXPECT_EQ(AwaitReport(handed), "taken over");
    launcher.Release();
    os::InstanceLock next;
    EXPECT_EQ(next.Acquire(dir.Dir()), os::InstanceLockResult::kHeldElsewhere) << "the holder keeps it";
    // The holder keeps the lock until its .release file appears, after which AcquireWaiting gets
    // it within the wait.
    WriteBytes(dir / "handed.txt.release", "");
    EXPECT_EQ(next.AcquireWaiting(dir.Dir(), 20000), os::InstanceLockResult::kAcquired);
}

// The player's compatibility key: written when it exists, never created.
TEST(CompatibilityLayers, SetInAnExistingKeyOnlyReplacingTheProgramsValues)
{
    const wchar_t* path = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    const std::wstring launcher = L"C:\\Games\\Tarin\\launcher.exe", client = L"C:\\Games\\Tarin\\tn.exe";
    const auto read = [&](const std::wstring& name) {
        wchar_t text[64] = {};
        DWORD bytes = sizeof text, type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return std::wstring(L"<no key>");
        const LONG r = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS) return std::wstring(L"<none>");
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(bytes, (std::wcslen(text) + 1) * sizeof(wchar_t)) << "stored with its terminating zero";
        return std::wstring(text);
    };

    // The key is removed first, so the call below meets a missing key.
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
    EXPECT_FALSE(os::SetCompatibilityLayers({launcher, client}, L"~ "));
    EXPECT_EQ(read(launcher), L"<no key>") << "a missing key is not created";

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring other = L"C:\\Other\\game.exe", earlier = L"RUNASADMIN";
    // Values set in advance for another program and for the client, so the test can show which
    // values are replaced and which stay.
    RegSetValueExW(key, other.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier.c_str()),
                   static_cast<DWORD>((earlier.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(key, client.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier.c_str()),
                   static_cast<DWORD>((earlier.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    EXPECT_TRUE(os::SetCompatibilityLayers({launcher, client}, L"~ "));
    EXPECT_EQ(read(launcher), L"~ ");
    EXPECT_EQ(read(client), L"~ ") << "the player's earlier value for the program is replaced";
    EXPECT_EQ(read(other), earlier) << "other programs' values stay";
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
}

// The prefix's service manager, against the protection stand-in.
class ServiceCycle : public ::testing::Test {
protected:
    // TearDown stops and deletes the service, so a failed test does not leave it in the prefix.
    const std::wstring name = L"TarinSafeTest";
    os::WindowsServiceManager& manager = os::WindowsServiceManager::System();
    void TearDown() override
    {
        manager.Stop(name);
        manager.Execute(L"sc delete " + name);
    }
};

TEST_F(ServiceCycle, CreateStartQueryStopDeleteAgainstTheStandIn)
{
    const std::wstring program = BuiltProgram(L"reRare.exe");
    const std::wstring create = L"sc create " + name + L" binPath= \"" + program + L"\" displayname= " + name +
                                L" start= auto";
    // 0 means no service of that name exists.
    ASSERT_EQ(manager.QueryState(name), 0u);
    // A binPath without a directory is refused.
    EXPECT_FALSE(manager.Execute(L"sc create " + name + L" binPath= \"reRare.exe\" displayname= " + name +
                                 L" start= auto"))
        << "a relative program path";
    ASSERT_TRUE(manager.Execute(create));
    EXPECT_FALSE(manager.Execute(create)) << "a second create of an existing service";
    // The description carries non-ASCII text and a percent sign through the command.
    EXPECT_TRUE(manager.Execute(L"sc description " + name + L" \"Tarin\u4f20\u5947 100%\""));
    EXPECT_EQ(manager.QueryState(name), os::kServiceStopped);
    EXPECT_EQ(manager.QueryStartType(name), os::kServiceAutoStart);
    // The image path is stored with the quotes given in binPath.
    EXPECT_EQ(manager.QueryImagePath(name), L"\"" + program + L"\"");

    // RunCommand's result is not checked; the state reached is awaited instead.
    manager.RunCommand(L"sc start " + name);
    EXPECT_TRUE(Await([&] { return manager.QueryState(name) == os::kServiceRunning; }));
    EXPECT_TRUE(manager.Stop(name));
    EXPECT_TRUE(Await([&] { return manager.QueryState(name) == os::kServiceStopped; }));
    manager.RunCommand(L"sc delete " + name);
    EXPECT_TRUE(Await([&] { return manager.QueryState(name) == 0; }));
    // A deleted service has no image path.
    EXPECT_EQ(manager.QueryImagePath(name), L"");
}

TEST_F(ServiceCycle, DeleteStopsARunningService)
{
    const std::wstring program = BuiltProgram(L"reRare.exe");
    manager.RunCommand(L"sc create " + name + L" binPath= \"" + program + L"\" displayname= " + name +
                       L" start= auto");
    manager.RunCommand(L"sc start " + name);
    ASSERT_TRUE(Await([&] { return manager.QueryState(name) == os::kServiceRunning; }));
    // The service is still running when it is deleted, and it must then disappear entirely.
    manager.RunCommand(L"sc delete " + name);
    EXPECT_TRUE(Await([&] { return manager.QueryState(name) == 0; }));
}

}  // namespace
