// The protection service decisions against a scripted service manager that
// behaves like the real one: delete removes the service, create installs it
// stopped with automatic start, start runs it.
#include "install_fixture.h"
#include "launcher/service/protection_service.h"
#include "launcher/service/service_queries.h"
#include "platform/os/service_manager.h"

using namespace installtest;

namespace {

// The scripted service's state. A default value means no service is installed; the queries then
// report 0 and an empty path.
struct ScriptedService {
    bool installed = false;
    std::uint32_t state = 0;
    std::uint32_t startType = 0;
    std::wstring imagePath;
};

// Stands in for the platform service manager. Every command and program check is recorded into one
// shared event list in call order, so each test compares a single list. Queries answer only for
// the name TarinSafe, and only while the service is installed.
class ScriptedServiceManager : public os::ServiceManager {
public:
    explicit ScriptedServiceManager(std::vector<std::string>& events) : events_(events) {}
    ScriptedService service;

    std::uint32_t QueryState(const std::wstring& name) override
    {
        return name == L"TarinSafe" && service.installed ? service.state : 0;
    }
    std::uint32_t QueryStartType(const std::wstring& name) override
    {
        return name == L"TarinSafe" && service.installed ? service.startType : 0;
    }
    std::wstring QueryImagePath(const std::wstring& name) override
    {
        return name == L"TarinSafe" && service.installed ? service.imagePath : L"";
    }
    void RunCommand(const std::wstring& commandLine) override
    {
        // Every command is recorded before it takes effect. This includes lines the script
        // otherwise ignores, such as the description.
        const wxString line(commandLine);
        events_.push_back(line.ToStdString(wxConvUTF8));
        // A delete resets the service to its default value, so later queries see no service.
        if (line.StartsWith(wxS("sc delete "))) service = ScriptedService{};
        if (line.StartsWith(wxS("sc create "))) {
            // The program path is the text between the first two double quotes. From binPath=
            // "/games/Tarin/reRare.exe" this yields /games/Tarin/reRare.exe.
            const wxString path = line.AfterFirst('"').BeforeFirst('"');
            // A create installs the service stopped with automatic start, replacing whatever state
            // was held before.
            service = ScriptedService{true, os::kServiceStopped, os::kServiceAutoStart, path.ToStdWstring()};
        }
        // Start changes only an installed service, so a start issued with no service installed
        // leaves nothing running.
        if (line.StartsWith(wxS("sc start ")) && service.installed) service.state = os::kServiceRunning;
    }
    // Records the check as "accepts <program>". It refuses, passing back refusal as the reason,
    // whenever that string is non-empty.
    bool AcceptsServiceProgram(const std::wstring& program, std::wstring& why) override
    {
        events_.push_back("accepts " + wxString(program).ToStdString(wxConvUTF8));
        why = refusal;
        return refusal.empty();
    }
    std::wstring refusal;  // non-empty: programs are refused for this reason

private:
    // A reference to the fixture's vector. The fixture declares events before manager, so the
    // vector is built first and outlives the manager.
    std::vector<std::string>& events_;
};

// Each test routes the service calls of the code under test to the scripted manager, and the
// override is removed afterwards. The three steps record pauses, kills and warnings into the same
// list, so their order relative to the commands is checked too.
class ProtectionService : public ::testing::Test {
protected:
    std::vector<std::string> events;
    ScriptedServiceManager manager{events};
    // The warning step drops everything up to the first ')' and then two more characters. For a
    // record like "f.cpp(12): text", only "text" remains.
    ProtectionServiceSteps steps{
        [this](std::uint32_t ms) { events.push_back("pause " + std::to_string(ms)); },
        [this] { events.push_back("kill reRare.exe"); },
        // The record without its source location.
        [this](const wxString& text) { events.push_back("warning " + text.AfterFirst(')').Mid(2).utf8_string()); },
    };
    void SetUp() override { os::SetServiceManagerOverride(&manager); }
    void TearDown() override { os::SetServiceManagerOverride(nullptr); }
};

// Compared only as text: the description command expected between the create and the start.
const std::string kDescribe =
    "sc description TarinSafe \"Tarin传奇安全服务，为Tarin传奇游戏软件的正常运行提供基础保障服务，保证Tarin传奇软件正常的"
    "运行，不受恶意外挂和木马的破坏。\"";

// A fresh install in dir: create, a 200 ms pause, the description, another pause, then start.
std::vector<std::string> Create(const std::string& dir)
{
    return {"sc create TarinSafe binPath= \"" + dir + "reRare.exe\" displayname= TarinSafe start= auto", "pause 200",
            kDescribe, "pause 200", "sc start TarinSafe"};
}

// An existing service that must go: kill the program, delete the service, kill again, pause, then
// the full create sequence.
std::vector<std::string> Replace(const std::string& dir)
{
    std::vector<std::string> out = {"kill reRare.exe", "sc delete TarinSafe", "kill reRare.exe", "pause 200"};
    for (const std::string& e : Create(dir)) out.push_back(e);
    return out;
}

TEST_F(ProtectionService, InstallAndStartDecisions)
{
    const std::string dir = "/games/Tarin/";
    const std::string longDir = "/games/" + std::string(120, 'd') + "/";
    // before is the service the manager holds when the decision runs. expected leaves out the
    // "accepts" event that every case begins with.
    struct Case {
        const char* name;
        std::string programDir;
        ScriptedService before;
        std::vector<std::string> expected;
    } cases[] = {
        {"no service", dir, {}, Create(dir)},
        {"running as expected", dir, {true, 4, 2, L"/games/Tarin/reRare.exe"}, {}},
        {"stopped", dir, {true, 1, 2, L"/games/Tarin/reRare.exe"}, {"sc start TarinSafe"}},
        {"start pending", dir, {true, 2, 2, L"/games/Tarin/reRare.exe"}, {"sc start TarinSafe"}},
        {"path differs only in letter case", dir, {true, 4, 2, L"/GAMES/tarin/RERARE.EXE"}, {}},
        {"path quoted", dir, {true, 4, 2, L"\"/games/Tarin/reRare.exe\""}, {}},
        {"path in another directory", dir, {true, 4, 2, L"/games/Old/reRare.exe"}, Replace(dir)},
        {"demand start", dir, {true, 4, 3, L"/games/Tarin/reRare.exe"}, Replace(dir)},
        {"disabled", dir, {true, 1, 4, L"/games/Tarin/reRare.exe"}, Replace(dir)},
        {"unreadable path", dir, {true, 4, 2, L""}, Replace(dir)},
        {"start type unreadable", dir, {true, 4, 0, L"/games/Tarin/reRare.exe"}, {}},
        {"path longer than 129 characters", longDir,
         {true, 4, 2, wxString(longDir + "reRare.exe").ToStdWstring()}, Replace(longDir)},
        {"program directory with a quote", "/games/a\"b/", {}, {"sc start TarinSafe"}},
    };
    // Traced from the rows. State 4 with start type 2 and a matching path needs no command. States
    // 1 and 2 add only a start. Letter case and surrounding quotes in the path do not count as a
    // difference. Another directory, start type 3 or 4, or an empty path lead to Replace. Start
    // type 0 is left alone. The long directory gives 7 + 120 + 1 + 10 = 138 characters, which is
    // over 129, so the path reads as empty and the service is replaced. A quote in the directory
    // skips the create and description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared across the loop, so each case clears the event list and sets its
        // own service.
        events.clear();
        manager.service = c.before;
        InstallAndStartProtectionServiceIn(wxString::FromUTF8(c.programDir), steps);
        // The program check always comes first, naming the directory plus reRare.exe.
        std::vector<std::string> expected = {"accepts " + c.programDir + "reRare.exe"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(events, expected);
    }
}

// A program the manager will not run as a service: one warning, and the
// service is left as it is whatever its state.
TEST_F(ProtectionService, RefusedProgramChangesNothing)
{
    // A non-empty refusal makes the check fail. The expected warning carries this reason after a
    // fixed prefix.
    manager.refusal = L"/games is writable by group or others";
    // These three states would otherwise lead to create, replace and no action respectively.
    const ScriptedService states[] = {{}, {true, 1, 3, L"/games/Old/reRare.exe"}, {true, 4, 2, L"/games/reRare.exe"}};
    for (const ScriptedService& before : states) {
        events.clear();
        manager.service = before;
        InstallAndStartProtectionServiceIn(wxS("/games/"), steps);
        EXPECT_EQ(events, (std::vector<std::string>{
                              "accepts /games/reRare.exe",
                              "warning protection service left as it is: /games is writable by group or others"}));
        // Only installed and state are compared here.
        EXPECT_EQ(manager.service.installed, before.installed);
        EXPECT_EQ(manager.service.state, before.state);
    }
}

// The first call, with a service installed, kills, deletes and kills again. The delete resets the
// scripted service, so the second call produces no events.
TEST_F(ProtectionService, RemoveDeletesOnlyAnInstalledService)
{
    manager.service = {true, 4, 2, L"/games/reRare.exe"};
    RemoveProtectionServiceIn(steps);
    EXPECT_EQ(events, (std::vector<std::string>{"kill reRare.exe", "sc delete TarinSafe", "kill reRare.exe"}));

    events.clear();
    RemoveProtectionServiceIn(steps);
    EXPECT_TRUE(events.empty());
}

// Every double quote is stripped, including one inside the name. The stored path "/a
// b/re"Rare.exe" comes back as /a b/reRare.exe. Paths of 130 characters come back empty, while 129
// characters are kept.
TEST_F(ProtectionService, ImagePathQueryRemovesQuotes)
{
    manager.service = {true, 4, 2, L"\"/a b/re\"Rare.exe\""};
    EXPECT_EQ(QueryServiceImagePath(wxS("TarinSafe")), wxS("/a b/reRare.exe"));
    manager.service.imagePath = std::wstring(130, L'x');
    EXPECT_EQ(QueryServiceImagePath(wxS("TarinSafe")), wxString());
    manager.service.imagePath = std::wstring(129, L'x');
    EXPECT_EQ(QueryServiceImagePath(wxS("TarinSafe")).length(), 129u);
}

}  // namespace
