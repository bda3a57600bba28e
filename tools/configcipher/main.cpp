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
#include <cstring>

namespace {

int Usage()
{
    std::fputs("usage: configcipher encipher|decipher SOURCE TARGET\n"
               "The key is taken from LAUNCHER_CONFIG_KEY, else the build's configuration key.\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return Usage();
    CipherDirection direction;
    if (std::strcmp(argv[1], "encipher") == 0) direction = CipherDirection::Encipher;
    else if (std::strcmp(argv[1], "decipher") == 0) direction = CipherDirection::Decipher;
    else return Usage();

    wxString key = ConfigCipherKey();
    if (const char* fromEnv = std::getenv("LAUNCHER_CONFIG_KEY")) key = wxString(os::FromUtf8(fromEnv));
    std::string keyBytes;
    if (!CipherKeyBytes(key, keyBytes)) {
        std::fputs("configcipher: the key must be 1 to 49 bytes\n", stderr);
        return 1;
    }
    if (std::strcmp(argv[2], argv[3]) == 0) {
        std::fputs("configcipher: source and target must differ\n", stderr);
        return 1;
    }
    if (!CipherFile(argv[2], argv[3], keyBytes, direction, false)) {
        std::fprintf(stderr, "configcipher: cannot %s %s into %s\n", argv[1], argv[2], argv[3]);
        return 1;
    }
    return 0;
}
