// POSIX only: the implementation files of platform/os and the Linux end-to-end
// test support include it; portable code starts programs through shell.h and
// child_process.h.
// posix_spawn's file actions and attributes as owned objects, released on
// every path. Every program started through them begins clean: default
// dispositions for every signal and no blocked signal (whatever the starter
// ignores or blocks), and, once CloseAbove has been added last, no
// descriptor but the ones the starter placed on purpose (libraries may open
// some without close-on-exec).
#pragma once

#include <spawn.h>

#include <csignal>
#include <cstring>

namespace os {

class SpawnFileActions {
public:
    SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

    // Closes every descriptor from lowest on in the child; added after the
    // actions that place descriptors.
    void CloseFrom(int lowest) { posix_spawn_file_actions_addclosefrom_np(&actions_, lowest); }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    // flags: further POSIX_SPAWN_* flags (POSIX_SPAWN_SETSID).
    explicit SpawnAttributes(short flags = 0)
    {
        posix_spawnattr_init(&attributes_);
        // sigfillset leaves out the C library's two internal real-time
        // signals, which the spawn would then leave ignored in the child.
        sigset_t every;
        std::memset(&every, 0xFF, sizeof every);
        posix_spawnattr_setsigdefault(&attributes_, &every);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setflags(&attributes_,
                                 static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* Get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Places the installation lock this process holds (see single_instance.h)
// as descriptor kHandedLockFd of the child; nothing when it holds none.
// Added before the other actions, so that they cannot close it first.
void AddInstanceLockHandOver(SpawnFileActions& actions);
// Where a started program finds the installation lock handed to it.
constexpr int kHandedLockFd = 3;

}  // namespace os
