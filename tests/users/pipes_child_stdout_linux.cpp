/*
 * Puts a readerless pipe in place of standard output and detects that state by polling the
 * descriptor.
 */
#include "users/pipes_child_stdout.h"

#include <poll.h>
#include <unistd.h>

bool BreakStdout() {
    int p[2];
    if (pipe(p) != 0)
        return false;
    dup2(p[1], STDOUT_FILENO);
    close(p[0]);
    close(p[1]);
    return true;
}

bool StdoutBroken() {
    // Poll reports POLLERR on a pipe's writing end once no reading end is open.
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLERR);
}
