/*
 * Spawns programs without a shell: RunProgram redirects the standard descriptors, collects the
 * pipe until end of file and then reaps the child; StartDetached starts one in a new session and
 * directory without waiting.
 */
#include "child_process.h"

#include "spawn_handles.h"
#include "text_conv.h"
#include "unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os {
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output, bool withErrors)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);

    SpawnFileActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    if (output) {
        posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), 1);
    } else {
        posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
    }
    // With withErrors, descriptors 1 and 2 point at the one pipe, so the text arrives interleaved
    // as written.
    if (output && withErrors) {
        posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), 2);
    } else {
        posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    }
    // This comes after the dup2 actions so that the pipe's write end is already copied onto 1 or 2
    // before its own descriptor is closed.
    actions.CloseFrom(3);
    SpawnAttributes attributes;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(), environ) != 0) return -1;
    // Closing the parent's copy leaves the child's as the only writer, so read returns 0 once the
    // child and anything it handed the pipe to have closed it.
    writeEnd.Reset();

    char buffer[4096];
    for (;;) {
        const ssize_t n = read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output) output->append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StartDetached(const std::wstring& program, const std::wstring& workDir, std::string& error)
{
    const std::string path = NativePath(program);
    const std::string dir = NativePath(workDir);
    SpawnAttributes attributes(POSIX_SPAWN_SETSID);
    SpawnFileActions actions;
    posix_spawn_file_actions_addchdir_np(actions.Get(), dir.c_str());
    actions.CloseFrom(3);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    const int rc = posix_spawn(&child, path.c_str(), actions.Get(), attributes.Get(), argv, environ);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) error = std::strerror(rc);
    return rc == 0;
}

}  // namespace os
