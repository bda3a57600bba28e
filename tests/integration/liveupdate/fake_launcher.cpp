// Stands in for the launcher in the self-update tests. Run as
// "launcher spawn <program> <args...>" it starts the program, lingers a
// moment and writes "ended" beside itself before it exits; run without
// arguments (the restart) it writes "restarted" beside itself.
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

int main(int argc, char** argv)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 3;
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/') + 1);
    if (argc == 1) {
        char cwd[4096];
        std::ofstream(dir + "restarted") << (getcwd(cwd, sizeof cwd) ? cwd : "") << "\n";
        return 0;
    }
    if (argc < 3 || std::string(argv[1]) != "spawn") return 2;
    std::vector<char*> args(argv + 2, argv + argc);
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, args.data(), environ) != 0) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(dir + "ended") << "ended\n";
    return 0;
}
