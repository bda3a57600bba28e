// An update repository made with the operator's tool (updatetool), under
// www/game/ of a directory of the test's own.
#pragma once

#include "temp_dir.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testutil {

// The build's updatetool.
const std::string& UpdateToolPath();
// Runs the build's updatetool with args; its exit code, or -1.
int RunUpdateTool(const std::vector<std::string>& args);

// Deterministic bytes of a given size.
std::string PackageBytes(size_t size, unsigned seed);

class TestRepository {
public:
    // Packages: 1.0.1_1.0.2.upd, 1.0.2_1.0.3.upd, full-1.0.3.tre and
    // launcher-7.upd (a launcher package shipping the public key);
    // Version 1.0.3, LVersion 7; signed (with a serial and an expiry).
    TestRepository();

    bool built() const { return built_; }
    std::string www() const { return dir_.path() + "www/"; }
    std::string manifestPath() const { return www() + "game/update.xml"; }
    std::string publicKey() const { return publicKey_; }  // PEM text
    std::string privateKeyPath() const;
    std::string sha256(const std::string& name) const { return sha256_.at(name); }
    std::uint64_t size(const std::string& name) const { return size_.at(name); }
    // Copies the packages to www/<dir>/packages/ (a CDN's copy).
    void CopyPackagesTo(const std::string& dir) const;

private:
    TempDir dir_;
    bool built_ = false;
    std::string publicKey_;
    std::map<std::string, std::string> sha256_;
    std::map<std::string, std::uint64_t> size_;
};

}  // namespace testutil
