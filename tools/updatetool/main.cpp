// updatetool: the operator's command line tool for update repositories.
#include "commands.h"

#include <curl/curl.h>

#include "platform/os/text_conv.h"

#include <iostream>
#include <string>
#include <vector>

namespace updatetool {

// Errors carry the tool's name and go to standard error, apart from what commands print to
// standard output.
void PrintError(const std::string& text) { std::cerr << "updatetool: " << text << "\n"; }

void PrintWarning(const std::string& text) { std::cerr << "updatetool: warning: " << text << "\n"; }

// Prints the problem and a pointer to the help, then returns kExitUsage, so a command can write
// return UsageError(...) in one step.
int UsageError(const std::string& text)
{
    PrintError(text);
    std::cerr << "Run 'updatetool help' for the usage.\n";
    return kExitUsage;
}

}  // namespace updatetool

namespace {

// The help printed for help, --help and -h; it describes each command's arguments and the exit
// codes.
const char kUsage[] =
    "Usage: updatetool <command> <arguments>\n"
    "\n"
    "Commands, in the order of an operator's work (docs/live-update.md):\n"
    "  keygen <private-key> <public-key>\n"
    "      Makes an Ed25519 key pair as PEM files: the private key (PKCS#8)\n"
    "      stays with the operator; the public key is installed beside the\n"
    "      live-update module as \"liveupdate.pub\" (which may hold several\n"
    "      public keys, any of which verifies). Existing files are never\n"
    "      overwritten.\n"
    "  package <old-tree> <new-tree> <package.upd|package.tre> [--overwrite]\n"
    "      Builds the update package that turns an installation equal to\n"
    "      <old-tree> into <new-tree>: changed and new files, \"del.lst\" for\n"
    "      removed ones, a merge patch for each changed \"login.dat\" pack and,\n"
    "      in a .upd package, index patches for the other packs' \".i\" files\n"
    "      (a .tre package copies them whole). Refuses, saying why, what the\n"
    "      launcher could not install exactly. An empty <old-tree> makes a\n"
    "      full package, which must be named full-<V>.tre or .upd (and a\n"
    "      step package <from>_<to> needs the tree of <from>). A package a\n"
    "      manifest beside it names is not overwritten without --overwrite.\n"
    "      Warns about entries writable by group or others or with set-id\n"
    "      bits.\n"
    "  launcher-package <launcher-dir> <launcher-L.upd> [--overwrite]\n"
    "      Packs a directory of launcher files, which must hold\n"
    "      launcherupdate.exe at its root (and should hold reRare.dll and\n"
    "      reRare.exe). Its liveupdate.pub must verify the signed manifest\n"
    "      beside the package; dropping a key the current launcher package\n"
    "      trusts is warned about.\n"
    "  manifest <package-dir> <manifest> --version <V> [--lversion <L>]\n"
    "       [--lversion-installed] [--replace-unpublished]\n"
    "      Writes a manifest for the packages in <package-dir>, named\n"
    "        <from>_<to>.upd|.tre   a package from Version <from> to <to>\n"
    "        full-<to>.upd|.tre     the full package of Version <to>\n"
    "        launcher-<L>.upd       the launcher package of LVersion <L>\n"
    "      The manifest lies in <package-dir> or above it. The LVersion is\n"
    "      --lversion, else that of the one launcher package, else that of\n"
    "      the manifest already at <manifest>; without a launcher package of\n"
    "      that LVersion, --lversion-installed says every installation has\n"
    "      it. Against a signed manifest it replaces, refuses a Version\n"
    "      offered again with other packages and a plan that strands its\n"
    "      installations (--replace-unpublished: it was never published).\n"
    "  sign <private-key>... <manifest> [--expires-days N] [--serial N]\n"
    "       [--check-key <public-key>]... [--published URL]\n"
    "      Sets the manifest's serial (above its current one and the\n"
    "      published one; by default the UTC time as YYYYMMDDhhmmssmmm)\n"
    "      and expiry (default 30 days), then writes <manifest>.sig with a\n"
    "      signature by every key given. With --check-key, writes nothing\n"
    "      unless a signature verifies with that public key file; with\n"
    "      --published, nothing unless one verifies with the key file of\n"
    "      the live launcher package.\n"
    "  verify <public-key> <manifest> [--published URL] [--lversion-installed]\n"
    "      Checks the signatures (and which keys made them), the serial and\n"
    "      expiry, the size and SHA-256 of every package, the launcher\n"
    "      package's key file, and that every installation's plan reaches\n"
    "      the manifest's Version and LVersion. With --published (the live\n"
    "      manifest's http or https address): the serial is above the live\n"
    "      one, every package is downloadable there as the manifest says,\n"
    "      the live launcher package's keys verify the manifest, and\n"
    "      installations at every version the live manifest offered reach\n"
    "      the new one.\n"
    "\n"
    "Exit codes: 0 success, 1 failure (check failed, file not made),\n"
    "2 wrong arguments.\n";

}  // namespace

// The arguments as UTF-8 text, the tool's file names on every system.
static int Run(const std::vector<std::string>& argv)
{
    using namespace updatetool;
    // argv[0] is the program name, so fewer than two entries means no command; this check runs
    // before the HTTP library is set up.
    if (argv.size() < 2) return UsageError("no command given");
    // --published fetches over HTTP; the library is set up once, here.
    struct CurlGlobal {
        // A local object ties curl_global_init to this scope: its destructor runs
        // curl_global_cleanup on every return below, after the command has returned.
        CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~CurlGlobal() { curl_global_cleanup(); }
    } curl;
    // The command is argv[1] and args holds what follows it; e.g. 'updatetool keygen a.pem b.pem'
    // gives command keygen and args {a.pem, b.pem}.
    std::string command = argv[1];
    Args args(argv.begin() + 2, argv.end());
    // Help is answered here, with a success exit, rather than by a command function.
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsage;
        return kExitOk;
    }
    // Each command function gets only the arguments after the command name, and its return value
    // becomes the process's exit code.
    if (command == "keygen") return KeygenCommand(args);
    if (command == "sign") return SignCommand(args);
    if (command == "manifest") return ManifestCommand(args);
    if (command == "verify") return VerifyCommand(args);
    if (command == "package") return PackageCommand(args);
    if (command == "launcher-package") return LauncherPackageCommand(args);
    // Any other word, a misspelt help flag included, is a usage error.
    return UsageError("unknown command '" + command + "'");
}

#ifdef _WIN32
// wmain: the arguments in UTF-16, whatever the code page.
int wmain(int argc, wchar_t** argv)
{
    // Each UTF-16 argument is converted to UTF-8, so Run gets the same text it would get from main
    // on other systems.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(os::ToUtf8(argv[i]));
    return Run(args);
}
#else
// The bytes the system passes are copied as they are; Run treats them as UTF-8.
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
