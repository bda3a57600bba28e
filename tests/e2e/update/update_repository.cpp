/*
 * Builds a signed update repository below the caller's directory by running the demo-tree script
 * and the update tool one step after another. Each step goes through Run, which throws at the
 * first failing step, so a constructed object means every step succeeded. The order matters: the
 * trees exist before packaging, the launcher files before the launcher package, and all packages
 * before the manifest is made, signed and verified.
 */
#include "update_repository.h"

#include "tests/integration/liveupdate/process_runner.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

namespace {

// A nonzero exit becomes an exception whose text is the command line, the exit code and the output
// RunProgram captured.
void Run(const std::string& program, const std::vector<std::string>& args)
{
    std::string output;
    const int code = testutil::RunProgram(program, args, output);
    if (code != 0) {
        std::string line = program;
        for (const std::string& a : args) line += " " + a;
        throw std::runtime_error(line + " ended with " + std::to_string(code) + ":\n" + output);
    }
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

UpdateRepository::UpdateRepository(const fs::path& dir)
    : trees_(dir / "trees"),
      root_(dir / "www"),
      launcherFiles_(dir / "launcher-files"),
      publicKey_(dir / "liveupdate.pub")
{
    const std::string tool = LAUNCHER_TOOLS_DIR "updatetool";
    const fs::path packages = root_ / "packages";
    // This empty directory is the starting tree for the full package of 1.0.2.
    const fs::path empty = dir / "empty";
    fs::create_directories(packages);
    fs::create_directories(empty);
    fs::create_directories(launcherFiles_);
    Run("/usr/bin/python3", {DEMO_TREES_SCRIPT, trees_.string(), "--scale", "0.05"});

    const fs::path privateKey = dir / "private.pem";
    Run(tool, {"keygen", privateKey.string(), publicKey_.string()});
    Run(tool, {"package", Tree("1.0.0").string(), Tree("1.0.1").string(), (packages / "1.0.0_1.0.1.upd").string()});
    Run(tool, {"package", Tree("1.0.1").string(), Tree("1.0.2").string(), (packages / "1.0.1_1.0.2.upd").string()});
    Run(tool, {"package", empty.string(), Tree("1.0.2").string(), (packages / "full-1.0.2.upd").string()});

    // The new launcher: the built programs and modules but the game client,
    // trusting a new key beside the current one (the first step of a key
    // rotation), so that the installed launcher files differ from the old.
    for (const fs::directory_entry& entry : fs::directory_iterator(LAUNCHER_PROGRAM_DIR)) {
        // Only the directory's top-level regular files are copied, and "tn.exe" is left out of the
        // launcher package.
        if (entry.is_regular_file() && entry.path().filename() != "tn.exe")
            fs::copy_file(entry.path(), launcherFiles_ / entry.path().filename());
    }
    const fs::path nextPrivate = dir / "next.pem", nextPublic = dir / "next.pub";
    Run(tool, {"keygen", nextPrivate.string(), nextPublic.string()});
    // The new "liveupdate.pub" is the current key's bytes followed by the new key's.
    std::ofstream(launcherFiles_ / "liveupdate.pub", std::ios::binary) << ReadAll(publicKey_) << ReadAll(nextPublic);
    Run(tool, {"launcher-package", launcherFiles_.string(), (packages / "launcher-0.2.upd").string()});

    const fs::path manifest = root_ / "update.xml";
    // The manifest is made from the packages directory, so all four packages must already exist.
    Run(tool, {"manifest", packages.string(), manifest.string(), "--version", "1.0.2"});
    Run(tool, {"sign", privateKey.string(), manifest.string(), "--check-key", publicKey_.string()});
    Run(tool, {"verify", publicKey_.string(), manifest.string()});
}

}  // namespace e2e
