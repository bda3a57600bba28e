/*
 * Carries out service commands through the service control manager's calls and answers queries
 * from it and from the registry. RunCommand only queues a line on queue_, which hands each line to
 * Execute. Execute parses the line with ParseServiceCommand and dispatches it to Create, Describe,
 * Start or Delete. Each of these opens its own manager and service handles, which the
 * ServiceHandle deleter closes on return. Every query and Stop first calls WaitIdle, so it sees
 * the effect of the commands queued before it. Failures come back as false, 0 or an empty string;
 * no error code is kept.
 */
#include "windows_service_manager.h"

#include "text_conv.h"

#include <windows.h>

#include <memory>

namespace os {
namespace {

// Lets std::unique_ptr close an SC_HANDLE; unique_ptr never calls it for null, so a failed open
// needs no check.
struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// The service name with managerAccess to the manager and serviceAccess to
// the service; null when either cannot be opened.
ServiceHandle OpenNamedService(const std::wstring& name, DWORD managerAccess, DWORD serviceAccess)
{
    // The manager handle is closed when this returns; only the service handle goes back to the
    // caller.
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, managerAccess));
    if (!manager) return nullptr;
    return ServiceHandle(OpenServiceW(manager.get(), name.c_str(), serviceAccess));
}

// "C:\..." or "\\server\...".
bool IsAbsoluteWindowsPath(const std::wstring& path)
{
    // A drive letter, a colon and a separator of either kind: "C:\x" and "c:/x" pass, while "C:x"
    // and "x" fail.
    const bool drive = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    // Two leading backslashes and any third character; "//server" written with forward slashes
    // fails.
    const bool share = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return drive || share;
}

bool Create(const ServiceCommand& command)
{
    const std::wstring path = FromUtf8(command.path);
    // A non-absolute path is refused before the manager is even opened.
    if (!IsAbsoluteWindowsPath(path)) return false;
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return false;
    // Quoted, so that a path with blanks cannot be taken for a shorter
    // program with arguments.
    const std::wstring binary = L"\"" + path + L"\"";
    // command.text becomes the display name. The handle asks only for SERVICE_QUERY_STATUS because
    // it is closed at once; only success matters.
    const ServiceHandle service(CreateServiceW(manager.get(), FromUtf8(command.name).c_str(),
                                               FromUtf8(command.text).c_str(), SERVICE_QUERY_STATUS,
                                               SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                               binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    return service != nullptr;
}

bool Describe(const ServiceCommand& command)
{
    const ServiceHandle service(
        OpenNamedService(FromUtf8(command.name), SC_MANAGER_CONNECT, SERVICE_CHANGE_CONFIG));
    if (!service) return false;
    std::wstring text = FromUtf8(command.text);
    // SERVICE_DESCRIPTIONW takes a non-const pointer, so the text lives in a local wstring for the
    // whole call.
    SERVICE_DESCRIPTIONW description{text.data()};
    return ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description) != FALSE;
}

bool Start(const ServiceCommand& command)
{
    const ServiceHandle service(OpenNamedService(FromUtf8(command.name), SC_MANAGER_CONNECT, SERVICE_START));
    // True once the start request is accepted; the service is not waited for until it runs.
    return service && StartServiceW(service.get(), 0, nullptr);
}

bool StopService(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    return ControlService(service, SERVICE_CONTROL_STOP, &status) != FALSE;
}

bool Delete(const ServiceCommand& command)
{
    const ServiceHandle service(
        OpenNamedService(FromUtf8(command.name), SC_MANAGER_CONNECT, SERVICE_STOP | DELETE));
    if (!service) return false;
    // Deleted once it has stopped and every handle to it is closed.
    StopService(service.get());
    return DeleteService(service.get()) != FALSE;
}

}  // namespace

// The lambda captures this; each queued line goes to Execute, and its result is dropped.
WindowsServiceManager::WindowsServiceManager()
    : queue_([this](const std::wstring& commandLine) { Execute(commandLine); })
{
}

WindowsServiceManager::~WindowsServiceManager() = default;

WindowsServiceManager& WindowsServiceManager::System()
{
    // A function-local static: it is built once, on the first call, and shared by every caller.
    static WindowsServiceManager manager;
    return manager;
}

ServiceManager& SystemServiceManager() { return WindowsServiceManager::System(); }

std::uint32_t WindowsServiceManager::QueryState(const std::wstring& name)
{
    // 0 stands for no answer, since every SERVICE_* state is at least 1.
    WaitIdle();
    const ServiceHandle service(OpenNamedService(name, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS));
    SERVICE_STATUS status{};
    if (!service || !QueryServiceStatus(service.get(), &status)) return 0;
    return status.dwCurrentState;
}

std::uint32_t WindowsServiceManager::QueryStartType(const std::wstring& name)
{
    WaitIdle();
    const ServiceHandle service(OpenNamedService(name, SC_MANAGER_ALL_ACCESS, SERVICE_QUERY_CONFIG));
    if (!service) return 0;
    // A failed query leaves the zeroed buffer, read as start type 0.
    alignas(QUERY_SERVICE_CONFIGW) char buffer[4096] = {};
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
    DWORD needed = 0;
    // A configuration larger than 4096 bytes fails here and reads as 0; needed is not used for a
    // retry.
    QueryServiceConfigW(service.get(), config, sizeof buffer, &needed);
    return config->dwStartType;
}

std::wstring WindowsServiceManager::QueryImagePath(const std::wstring& name)
{
    WaitIdle();
    // The value is read as stored, so REG_EXPAND_SZ variables stay unexpanded.
    const std::wstring keyName = L"SYSTEM\\CurrentControlSet\\Services\\" + name;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return {};
    const Key key(raw);
    // 260 bytes: a longer value does not fit and reads as none.
    wchar_t value[130] = {};
    DWORD type = 0;
    // The size is in bytes, not characters: 130 wchar_t is 260 bytes, and the call sets it to the
    // bytes written.
    DWORD size = sizeof value;
    if (RegQueryValueExW(key.get(), L"ImagePath", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    // The value may or may not end with its NUL.
    std::wstring path(value, size / sizeof(wchar_t));
    const std::size_t nul = path.find(L'\0');
    if (nul != std::wstring::npos) path.resize(nul);
    return path;
}

bool WindowsServiceManager::Execute(const std::wstring& commandLine)
{
    // A line that ParseServiceCommand does not accept is refused before any service call is made.
    const std::optional<ServiceCommand> command = ParseServiceCommand(ToUtf8(commandLine));
    if (!command) return false;
    switch (command->kind) {
    case ServiceCommand::kCreate: return Create(*command);
    case ServiceCommand::kDescribe: return Describe(*command);
    case ServiceCommand::kStart: return Start(*command);
    case ServiceCommand::kDelete: return Delete(*command);
    }
    // Reached only for a kind outside the four cases.
    return false;
}

bool WindowsServiceManager::Stop(const std::wstring& name)
{
    // Waits first, so that a stop comes after any start already queued.
    WaitIdle();
    const ServiceHandle service(OpenNamedService(name, SC_MANAGER_CONNECT, SERVICE_STOP));
    return service && StopService(service.get());
}

// Returns at once; the command runs later through queue_, and its outcome is not reported.
void WindowsServiceManager::RunCommand(const std::wstring& commandLine) { queue_.Add(commandLine); }

void WindowsServiceManager::WaitIdle() { queue_.WaitIdle(); }

}  // namespace os
