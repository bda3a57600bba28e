// A package directory, a program directory and a directory outside both,
// and the walk of the package into the program directory.
#pragma once

#include "install_fixture.h"
#include "launcher/install/package_walk.h"

namespace installtest {

class PackageWalk : public ::testing::Test {
protected:
    TempDir dir;
    fs::path pkg = dir.path() / "pkg";
    fs::path game = dir.path() / "game";
    fs::path outside = dir.path() / "outside";
    std::uint32_t installed = 0;
    std::uint32_t total = 100;
    std::vector<float> progress;
    int serviceRemovals = 0;
    CollectingLog log;

    void SetUp() override
    {
        fs::create_directories(pkg);
        fs::create_directories(game);
        fs::create_directories(outside);
    }

    bool Walk(bool plainIndexCopy = false, fs::path src = {}, unsigned progressShift = 0)
    {
        const install::InstallTarget target{
            Wx(game) + wxS("/"),
            installed,
            total,
            [this](float p) { progress.push_back(p); },
            [this] { ++serviceRemovals; },
            &log,
            progressShift,
        };
        return install::WalkPackage(target, Wx(src.empty() ? pkg : src), Wx(pkg), plainIndexCopy);
    }
};

}  // namespace installtest
