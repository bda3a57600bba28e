// updatetool: the operator's command line tool for update repositories.
#include "commands.h"


#include <iostream>

namespace updatetool {

void PrintError(const std::string& text) { std::cerr << "updatetool: " << text << "\n"; }

int UsageError(const std::string& text)
{
    PrintError(text);
    std::cerr << "Run 'updatetool help' for the usage.\n";
    return kExitUsage;
}

}  // namespace updatetool

namespace {

const char kUsage[] =
    "Usage: updatetool <command> <arguments>\n"
    "\n"
    "Commands:\n"
    "  keygen <private-key> <public-key>\n"
    "      Makes an Ed25519 key pair. The public key file is installed beside\n"
    "      the live-update module as \"liveupdate.pub\"; keep the private key\n"
    "      off the servers. Existing files are never overwritten.\n"
    "  manifest <package-dir> <manifest> --version <V> --lversion <L>\n"
    "      Writes a manifest for the packages in <package-dir>, named\n"
    "        <from>_<to>.upd|.tre   a package from Version <from> to <to>\n"
    "        full-<to>.upd|.tre     the full package of Version <to>\n"
    "        launcher-<L>.upd       the launcher package of LVersion <L>\n"
    "      Package addresses are relative to the manifest's directory.\n"
    "  sign <private-key> <manifest>\n"
    "      Writes <manifest>.sig, the signature of the manifest's bytes.\n"
    "  verify <public-key> <manifest>\n"
    "      Checks <manifest>.sig and the size and SHA-256 of every package.\n"
    "\n"
    "Exit codes: 0 success, 1 failure (check failed, file not made),\n"
    "2 wrong arguments.\n";

}  // namespace

int main(int argc, char** argv)
{
    using namespace updatetool;
    if (argc < 2) return UsageError("no command given");
    std::string command = argv[1];
    Args args(argv + 2, argv + argc);
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsage;
        return kExitOk;
    }
    int result;
    if (command == "keygen") result = KeygenCommand(args);
    else if (command == "sign") result = SignCommand(args);
    else if (command == "manifest") result = ManifestCommand(args);
    else if (command == "verify") result = VerifyCommand(args);
    else return UsageError("unknown command '" + command + "'");
    return result;
}
