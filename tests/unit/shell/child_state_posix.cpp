// Started by the shell tests as the launcher starts programs: writes its
// signal state ("SigIgn", "SigBlk" of /proc/self/status) and its open
// descriptors with what they name to the file given as its argument,
// complete once that name appears.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    std::string report;
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigBlk:", 0) == 0) report += line + "\n";
    }
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return 3;
    while (const dirent* entry = readdir(fds)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) == dirfd(fds)) continue;
        char target[4096];
        const ssize_t n = readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
        report += "fd " + name + " " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0) + "\n";
    }
    closedir(fds);
    const std::string path = argv[1];
    std::ofstream(path + ".part") << report;
    return std::rename((path + ".part").c_str(), path.c_str()) == 0 ? 0 : 4;
}
