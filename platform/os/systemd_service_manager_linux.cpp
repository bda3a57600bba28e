/*
 * Carries out the service tool's commands on systemd by running systemctl and by writing and
 * reading unit files under unitDirectory_. Queries go through Show, which first waits for the
 * queue to drain and then parses the key=value lines of systemctl show, mapping systemd's state
 * words onto the service constants. Commands reach Execute directly or through queue_, whose
 * thread calls Execute in the order RunCommand added them. The escaping helpers keep ExecStart and
 * Description literal against systemd's expansion of '%', '$' and backslashes, and
 * UnescapeExecValue undoes the doubling when a path is read back.
 */
#include "systemd_service_manager.h"

#include "child_process.h"
#include "replace_file.h"
#include "root_only_path.h"
#include "service_command.h"
#include "text_conv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// A text shorter than the prefix compares as different and gives false rather than throwing, since
// the start position 0 is always in range.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// systemd expands '%' specifiers in every value and '$' variables and
// backslash escapes in command lines.
std::string EscapeExecPath(const std::string& path)
{
    // Each backslash, '%' and '$' is doubled and every other character passes unchanged: a/%b$
    // becomes a/%%b$$.
    std::string out;
    for (char c : path) {
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "%%";
        else if (c == '$') out += "$$";
        else out += c;
    }
    return out;
}

std::string UnescapeExecValue(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A doubled backslash, '%' or '$' collapses to one, undoing EscapeExecPath: %%x becomes
        // %x, while a single '%' or a lone one at the end is kept as it is.
        if ((c == '\\' || c == '%' || c == '$') && i + 1 < value.size() && value[i + 1] == c) ++i;
        out += c;
    }
    return out;
}

std::string EscapeSpecifiers(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Only '%' is doubled, because a Description value gets specifier expansion but not the
        // command-line escapes.
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// A user manager has no multi-user.target; its start-up target is
// default.target.
std::string UnitFileText(SystemdScope scope, const std::string& description, const std::string& path)
{
    // The path is quoted and escaped, and the description only has its '%' doubled; the WantedBy
    // target is what enable hooks the unit to.
    return "[Unit]\nDescription=" + EscapeSpecifiers(description) + "\n\n[Service]\nExecStart=\"" +
           EscapeExecPath(path) + "\"\n\n[Install]\nWantedBy=" +
           (scope == SystemdScope::kSystem ? "multi-user.target" : "default.target") + "\n";
}

// The program of a unit file as ExecStart holds it, without quotes.
std::string ExecStartProgram(const std::string& unitText);

bool ReadFile(const std::string& path, std::string& out)
{
    // Reads in binary mode and fails only when the file cannot be opened; an empty file gives true
    // with an empty out.
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    out = text.str();
    return true;
}

// The value of the last "key=" line of a unit file or of systemctl show.
std::string LastValue(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    std::string value;
    // A key set twice yields its last value and a missing key yields the empty string; a line must
    // begin exactly with key and '=', so ExecStartPre= or an indented line never matches
    // ExecStart.
    while (std::getline(lines, line)) {
        if (StartsWith(line, key + "=")) value = line.substr(key.size() + 1);
    }
    return value;
}

std::string ExecStartProgram(const std::string& unitText)
{
    // The value is unescaped before the quotes come off, and they come off only when both ends
    // carry one: ExecStart="/opt/x" gives /opt/x, while an unquoted value passes as it is.
    std::string value = UnescapeExecValue(LastValue(unitText, "ExecStart"));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

// Raw words of four systemctl show properties, each empty when the output lacks that key.
struct SystemdServiceManager::UnitProperties {
    std::string loadState, activeState, unitFileState, fragmentPath;
};

// queue_ is built last with a callback into Execute that drops its result, so a queued command's
// failure is never reported to whoever called RunCommand.
SystemdServiceManager::SystemdServiceManager(SystemdScope scope, std::string unitDirectory,
                                             std::string systemctlPath, bool available)
    : scope_(scope), unitDirectory_(std::move(unitDirectory)), systemctl_(std::move(systemctlPath)),
      available_(available), queue_([this](const std::wstring& commandLine) { Execute(commandLine); })
{
}

// As the last member, queue_ is destroyed first, before the strings and flag that Execute reads.
SystemdServiceManager::~SystemdServiceManager() = default;

SystemdScope SystemdServiceManager::ScopeOfCaller()
{
    // An effective uid of 0 selects the system manager; everyone else gets their own user manager.
    return geteuid() == 0 ? SystemdScope::kSystem : SystemdScope::kUser;
}

std::string SystemdServiceManager::UserUnitDirectory()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME with .config is used, and
    // when neither is absolute the result is empty, which System() treats as unavailable.
    if (config && config[0] == '/') return std::string(config) + "/systemd/user";
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.config/systemd/user" : std::string();
}

bool SystemdServiceManager::UserManagerRuns()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The private socket in the runtime directory marks a running user manager; without an
    // absolute XDG_RUNTIME_DIR, uid 1000 looks for /run/user/1000/systemd/private.
    const std::string dir = runtime && runtime[0] == '/' ? runtime : "/run/user/" + std::to_string(geteuid());
    return access((dir + "/systemd/private").c_str(), F_OK) == 0;
}

SystemdServiceManager& SystemdServiceManager::System()
{
    // Function-local statics: the scope, directory, systemctl path and availability are settled on
    // the first call and stay for the process; /bin/systemctl is taken whenever /usr/bin/systemctl
    // is not executable, without being checked itself.
    static const bool system = ScopeOfCaller() == SystemdScope::kSystem;
    static SystemdServiceManager manager(
        ScopeOfCaller(), system ? std::string("/etc/systemd/system") : UserUnitDirectory(),
        access("/usr/bin/systemctl", X_OK) == 0 ? "/usr/bin/systemctl" : "/bin/systemctl",
        system ? access("/run/systemd/system", F_OK) == 0 : !UserUnitDirectory().empty() && UserManagerRuns());
    return manager;
}

ServiceManager& SystemServiceManager() { return SystemdServiceManager::System(); }

std::string SystemdServiceManager::UnitPath(const std::string& unit) const { return unitDirectory_ + "/" + unit; }

bool SystemdServiceManager::Systemctl(std::vector<std::string> args)
{
    // args is taken by value, so prepending --user leaves the caller's list alone; when systemd is
    // unavailable nothing runs and the call fails.
    if (scope_ == SystemdScope::kUser) args.insert(args.begin(), "--user");
    return available_ && RunProgram(systemctl_, args, nullptr) == 0;
}

bool SystemdServiceManager::MayRun(const std::string& program) const
{
    // The user scope accepts any program; the system scope asks OnlyRootCanChange and discards its
    // reason.
    std::string why;
    return scope_ == SystemdScope::kUser || OnlyRootCanChange(program, why);
}

bool SystemdServiceManager::AcceptsServiceProgram(const std::wstring& program, std::wstring& why)
{
    // Without systemd every command fails quietly anyway.
    if (scope_ == SystemdScope::kUser || !available_) return true;
    std::string reason;
    if (OnlyRootCanChange(ToUtf8(program), reason)) return true;
    why = FromUtf8("a system service runs its program as root, but " + reason);
    return false;
}

bool SystemdServiceManager::Show(const std::wstring& name, UnitProperties& out)
{
    const std::string utf8 = ToUtf8(name);
    // An unavailable manager or a name IsServiceName rejects reads as no unit, so every query then
    // answers 0 or empty.
    if (!available_ || !IsServiceName(utf8)) return false;
    // A query answers for every command issued before it.
    WaitIdle();
    std::vector<std::string> args = {"show", utf8 + ".service", "--property=LoadState", "--property=ActiveState",
                                     "--property=UnitFileState", "--property=FragmentPath"};
    if (scope_ == SystemdScope::kUser) args.insert(args.begin(), "--user");
    std::string text;
    if (RunProgram(systemctl_, args, &text) != 0) return false;
    out.loadState = LastValue(text, "LoadState");
    out.activeState = LastValue(text, "ActiveState");
    out.unitFileState = LastValue(text, "UnitFileState");
    out.fragmentPath = LastValue(text, "FragmentPath");
    // A unit with no file reports a LoadState such as not-found, so it counts as absent even
    // though systemctl succeeded.
    return out.loadState == "loaded";
}

std::uint32_t SystemdServiceManager::QueryState(const std::wstring& name)
{
    UnitProperties unit;
    if (!Show(name, unit)) return 0;
    const std::string& s = unit.activeState;
    if (s == "active" || s == "reloading") return kServiceRunning;
    if (s == "activating") return kServiceStartPending;
    if (s == "deactivating") return kServiceStopPending;
    // Every other state, such as inactive or failed, counts as stopped.
    return kServiceStopped;
}

std::uint32_t SystemdServiceManager::QueryStartType(const std::wstring& name)
{
    UnitProperties unit;
    if (!Show(name, unit)) return 0;
    const std::string& s = unit.unitFileState;
    if (s == "enabled" || s == "enabled-runtime") return kServiceAutoStart;
    if (s == "masked" || s == "masked-runtime") return kServiceDisabled;
    // An empty UnitFileState gives 0; disabled, static and every other word count as demand start.
    return s.empty() ? 0 : kServiceDemandStart;
}

std::wstring SystemdServiceManager::QueryImagePath(const std::wstring& name)
{
    UnitProperties unit;
    if (!Show(name, unit)) return {};
    // Without a FragmentPath the unit's file in this manager's directory is read instead.
    const std::string path = unit.fragmentPath.empty() ? UnitPath(ToUtf8(name) + ".service") : unit.fragmentPath;
    std::string text;
    if (!ReadFile(path, text)) return {};
    // The ExecStart value is unescaped but keeps its quotes, unlike ExecStartProgram.
    return FromUtf8(UnescapeExecValue(LastValue(text, "ExecStart")));
}

bool SystemdServiceManager::Execute(const std::wstring& commandLine)
{
    const std::optional<ServiceCommand> command = ParseServiceCommand(ToUtf8(commandLine));
    if (!command || !available_) return false;
    // sc create needs an absolute program path; an empty path reads as the terminating '\0' here
    // and is refused too.
    if (command->kind == ServiceCommand::kCreate && command->path[0] != '/') return false;
    const std::string unit = command->name + ".service";
    const std::string unitPath = UnitPath(unit);
    switch (command->kind) {
    case ServiceCommand::kCreate: {
        // An existing unit file is never overwritten, and a system unit whose program others can
        // change is refused before anything is written.
        if (access(unitPath.c_str(), F_OK) == 0 || !MayRun(command->path)) return false;
        std::error_code ec;
        // A failure to create the directory is ignored here; it shows up as the write below
        // failing.
        std::filesystem::create_directories(unitDirectory_, ec);
        if (!WriteFileReplacing(unitPath, UnitFileText(scope_, command->text, command->path), {0644})) return false;
        const bool reloaded = Systemctl({"daemon-reload"});
        // enable runs even when daemon-reload failed, and success needs both; the unit file stays
        // written either way.
        return Systemctl({"enable", unit}) && reloaded;
    }
    case ServiceCommand::kDescribe: {
        std::string text;
        if (!ReadFile(unitPath, text)) return false;
        std::istringstream lines(text);
        std::string line;
        std::string updated;
        // Every Description= line is replaced and every line gets a newline, so a file lacking a
        // final newline gains one; a file without a Description line is only rewritten as it was.
        while (std::getline(lines, line)) {
            updated += StartsWith(line, "Description=") ? "Description=" + EscapeSpecifiers(command->text) : line;
            updated += '\n';
        }
        return WriteFileReplacing(unitPath, updated, {0644}) && Systemctl({"daemon-reload"});
    }
    case ServiceCommand::kStart: {
        // As root only a unit of ours whose program no one else can change
        // is started: not one left by an earlier launcher with a program in
        // a directory the player can write.
        std::string text;
        // In the system scope an unreadable unit file, or an ExecStart program others can change,
        // refuses the start; the user scope starts any unit.
        if (scope_ == SystemdScope::kSystem && (!ReadFile(unitPath, text) || !MayRun(ExecStartProgram(text))))
            return false;
        // --no-block returns without waiting for the start job, so success only means systemctl
        // accepted it.
        return Systemctl({"start", "--no-block", unit});
    }
    case ServiceCommand::kDelete: {
        // Every step runs whatever the earlier ones gave; the stop result is ignored, and the
        // delete counts as done when either disable worked or the file was removed.
        const bool disabled = Systemctl({"disable", unit});
        Systemctl({"stop", "--no-block", unit});
        const bool removed = std::remove(unitPath.c_str()) == 0;
        Systemctl({"daemon-reload"});
        return disabled || removed;
    }
    }
    // Reached only for a command kind the switch lists no case for.
    return false;
}

// Returns at once; the command runs later on the queue's thread.
void SystemdServiceManager::RunCommand(const std::wstring& commandLine) { queue_.Add(commandLine); }

void SystemdServiceManager::WaitIdle() { queue_.WaitIdle(); }

}  // namespace os
