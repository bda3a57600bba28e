// A signed update repository made as an operator makes one, with the demo's
// game trees (scripts/demo-content) at a small scale: a key from keygen, a
// package from 1.0.0 to 1.0.1 (a pack merge, a deletion list, a new
// directory) and one from 1.0.1 to 1.0.2, the full package of 1.0.2, and a
// launcher package of LVersion 0.2 built from the build's program directory
// with a "liveupdate.pub" holding a second, new key; then manifest, sign and
// verify. Throws std::runtime_error with the tool's output when a step fails.
#pragma once

#include <filesystem>
#include <string>

namespace e2e {

class UpdateRepository {
public:
    // Everything is made below dir, which the caller owns.
    explicit UpdateRepository(const std::filesystem::path& dir);

    // The web server's root: "update.xml", "update.xml.sig", "packages/".
    const std::filesystem::path& Root() const { return root_; }
    // A game tree: "1.0.0", "1.0.1" or "1.0.2".
    std::filesystem::path Tree(const std::string& version) const { return trees_ / version; }
    // The files of the launcher package.
    const std::filesystem::path& LauncherFiles() const { return launcherFiles_; }
    // The public key the installations trust before the launcher update.
    const std::filesystem::path& PublicKey() const { return publicKey_; }
    std::filesystem::path Package(const std::string& name) const { return root_ / "packages" / name; }

private:
    std::filesystem::path trees_;
    std::filesystem::path root_;
    std::filesystem::path launcherFiles_;
    std::filesystem::path publicKey_;
};

}  // namespace e2e
