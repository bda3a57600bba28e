/*
 * Builds a package repository for the tests: a key pair from updatetool, three game packages of
 * seeded random bytes, a launcher package that ships the public key, the SHA-256 hash and size of
 * each package, and a manifest that is made, signed and verified. built_ turns false at the first
 * failed step, and the && chains skip every later tool step. CopyPackagesTo copies the packages
 * into another directory below www().
 */
#include "test_repository.h"

#include "modules/liveupdate/sha256.h"
#include "platform/os/child_process.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace testutil {

const std::string& UpdateToolPath()
{
#ifdef _WIN32
    static const std::string kTool = LAUNCHER_TOOLS_DIR "updatetool.exe";
#else
    static const std::string kTool = LAUNCHER_TOOLS_DIR "updatetool";
#endif
    return kTool;
}

int RunUpdateTool(const std::vector<std::string>& args)
{
    return os::RunProgram(UpdateToolPath(), args, nullptr);
}

std::string PackageBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TestRepository::TestRepository()
{
    const std::string packages = www() + "game/packages/";
    const std::string keys = dir_.path();
    fs::create_directories(packages);
    // The keys stay in the temporary directory, outside the www() tree.
    built_ = RunUpdateTool({"keygen", keys + "private.key", keys + "public.key"}) == 0;
    const std::pair<const char*, size_t> files[] = {
        {"1.0.1_1.0.2.upd", 150000}, {"1.0.2_1.0.3.upd", 250000}, {"full-1.0.3.tre", 400000}};
    // Seeds 1 to 3 for the game packages and 4 for the launcher file, so the bytes are the same on
    // every run.
    unsigned seed = 1;
    for (const auto& [name, size] : files) std::ofstream(packages + name, std::ios::binary) << PackageBytes(size, seed++);
    // A real launcher package, shipping the key the manifest is signed with.
    const std::string launcher = keys + "launcher/";
    fs::create_directories(launcher);
    std::ofstream(launcher + "launcherupdate.exe", std::ios::binary) << PackageBytes(100000, seed++);
    fs::copy_file(keys + "public.key", launcher + "liveupdate.pub");
    built_ = built_ && RunUpdateTool({"launcher-package", launcher, packages + "launcher-7.upd"}) == 0;
    for (const char* name : {"1.0.1_1.0.2.upd", "1.0.2_1.0.3.upd", "full-1.0.3.tre", "launcher-7.upd"}) {
        unsigned long long size = 0;
        // After a failure the && skips hashing, but size_ still gets an entry with size 0.
        built_ = built_ && liveupdate::Sha256FileHex(packages + name, sha256_[name], size);
        size_[name] = size;
    }
    built_ = built_ &&
             RunUpdateTool({"manifest", packages, manifestPath(), "--version", "1.0.3", "--lversion", "7"}) == 0 &&
             RunUpdateTool({"sign", keys + "private.key", manifestPath()}) == 0 &&
             RunUpdateTool({"verify", keys + "public.key", manifestPath()}) == 0;
    // The public key text is read whether or not the earlier steps succeeded.
    std::ifstream in(keys + "public.key");
    std::stringstream text;
    text << in.rdbuf();
    publicKey_ = text.str();
}

std::string TestRepository::privateKeyPath() const { return dir_.path() + "private.key"; }

void TestRepository::CopyPackagesTo(const std::string& dir) const
{
    // File by file: copying into an existing directory fails with some
    // standard libraries.
    const fs::path target = fs::path(www() + dir) / "packages";
    fs::create_directories(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(www() + "game/packages"))
        fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing);
}

}  // namespace testutil
