// updatetool: the operator's command line tool for update repositories.
#include "commands.h"

#include <iostream>

namespace updatetool {

void PrintError(const std::string& text) { std::cerr << "updatetool: " << text << "\n"; }

void PrintWarning(const std::string& text) { std::cerr << "updatetool: warning: " << text << "\n"; }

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
    "Commands, in the order of an operator's work (docs/live-update.md):\n"
    "  keygen <private-key> <public-key>\n"
    "      Makes an Ed25519 key pair as PEM files: the private key (PKCS#8)\n"
    "      stays with the operator; the public key is installed beside the\n"
    "      live-update module as \"liveupdate.pub\" (which may hold several\n"
    "      public keys, any of which verifies). Existing files are never\n"
    "      overwritten.\n"
    "  package <old-tree> <new-tree> <package.upd|package.tre>\n"
    "      Builds the update package that turns an installation equal to\n"
    "      <old-tree> into <new-tree>: changed and new files, \"del.lst\" for\n"
    "      removed ones, a merge patch for each changed \"login.dat\" pack and,\n"
    "      in a .upd package, index patches for the other packs' \".i\" files\n"
    "      (a .tre package copies them whole). Refuses, saying why, what the\n"
    "      launcher could not install exactly. An empty <old-tree> makes a\n"
    "      full package (name it full-<V>.tre or .upd).\n"
    "  launcher-package <launcher-dir> <launcher-L.upd>\n"
    "      Packs a directory of launcher files, which must hold\n"
    "      launcherupdate.exe at its root (and should hold reRare.dll and\n"
    "      reRare.exe).\n"
    "  manifest <package-dir> <manifest> --version <V> [--lversion <L>]\n"
    "      Writes a manifest for the packages in <package-dir>, named\n"
    "        <from>_<to>.upd|.tre   a package from Version <from> to <to>\n"
    "        full-<to>.upd|.tre     the full package of Version <to>\n"
    "        launcher-<L>.upd       the launcher package of LVersion <L>\n"
    "      The manifest lies in <package-dir> or above it. The LVersion is\n"
    "      --lversion, else that of the one launcher package, else that of\n"
    "      the manifest already at <manifest>.\n"
    "  sign <private-key> <manifest> [--expires-days N] [--serial N]\n"
    "       [--check-key <public-key>]...\n"
    "      Sets the manifest's serial (above its current one; by default\n"
    "      the date as YYYYMMDDnn) and expiry (default 30 days), then writes\n"
    "      <manifest>.sig. With --check-key, writes nothing unless the\n"
    "      signature verifies with that public key file.\n"
    "  verify <public-key> <manifest>\n"
    "      Checks the signature, the serial and expiry, the size and SHA-256\n"
    "      of every package, and that every installation's plan reaches the\n"
    "      manifest's Version.\n"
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
    if (command == "keygen") return KeygenCommand(args);
    if (command == "sign") return SignCommand(args);
    if (command == "manifest") return ManifestCommand(args);
    if (command == "verify") return VerifyCommand(args);
    if (command == "package") return PackageCommand(args);
    if (command == "launcher-package") return LauncherPackageCommand(args);
    return UsageError("unknown command '" + command + "'");
}
