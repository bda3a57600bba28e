// configcipher encipher|decipher SOURCE TARGET
//
// Enciphers or deciphers a configuration file with the launcher's cipher.
// The key is the environment variable LAUNCHER_CONFIG_KEY when set (kept
// out of the command line, where other users could read it), else the key
// this build was configured with.
#include "launcher/config/cipher/cipher.h"
#include "platform/os/text_conv.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: configcipher encipher|decipher SOURCE TARGET\n"
               "The key is taken from LAUNCHER_CONFIG_KEY, else the build's configuration key.\n",
               stderr);
    return 2;
}

// The key from the environment as text; false when it is not set.
bool KeyFromEnvironment(wxString& key)
{
#ifdef _WIN32
    const wchar_t* value = _wgetenv(L"LAUNCHER_CONFIG_KEY");
    if (value) key = wxString(value);
#else
    const char* value = std::getenv("LAUNCHER_CONFIG_KEY");
    if (value) key = wxString(os::FromUtf8(value));
#endif
    return value != nullptr;
}

// args: the command, the source and the target, as the system gave them.
int Run(const std::vector<os::NativeString>& args)
{
    if (args.size() != 3) return Usage();
    const std::wstring command = os::FromNativePath(args[0]);
    CipherDirection direction;
    if (command == L"encipher") direction = CipherDirection::Encipher;
    else if (command == L"decipher") direction = CipherDirection::Decipher;
    else return Usage();

    wxString key = ConfigCipherKey();
    KeyFromEnvironment(key);
    std::string keyBytes;
    if (!CipherKeyBytes(key, keyBytes)) {
        std::fputs("configcipher: the key must be 1 to 49 bytes\n", stderr);
        return 1;
    }
    if (args[1] == args[2]) {
        std::fputs("configcipher: source and target must differ\n", stderr);
        return 1;
    }
    if (!CipherFile(args[1], args[2], keyBytes, direction, false)) {
        std::fprintf(stderr, "configcipher: cannot %s %s into %s\n", os::ToUtf8(command).c_str(),
                     os::ToUtf8(os::FromNativePath(args[1])).c_str(), os::ToUtf8(os::FromNativePath(args[2])).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// File names reach the tool as the system spells them: bytes on POSIX,
// UTF-16 on Windows (wmain).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
#else
int main(int argc, char** argv)
#endif
{
    return Run(std::vector<os::NativeString>(argv + 1, argv + argc));
}
