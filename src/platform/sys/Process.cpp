/*
 * Starts programs that outlive the caller's terminal session, and ends the current process without
 * cleanup.
 */
#include "platform/sys/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform::sys {

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    // posix_spawn wants mutable, null-terminated pointers, so they point into this copy, which
    // must not change until the call returns.
    std::vector<std::string> command = argv;
    std::vector<char*> pointers;
    for (std::string& part : command) {
        pointers.push_back(part.data());
    }
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens run in the child, so the caller's own streams stay untouched.
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // The path is used as given, without a search of PATH; failure comes back as an error number,
    // not through errno.
    const int result = posix_spawn(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

void ExitProcessNow(int code) {
    _exit(code);
}

}  // namespace platform::sys
