#pragma once
// Benches that play several levels run each in a process of its own, so one level's statics,
// heap and GL state never colour the next one's figures.
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

/// Runs `body` in a child process and returns its exit code.
template <typename F> int in_child(F body)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        std::_Exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
