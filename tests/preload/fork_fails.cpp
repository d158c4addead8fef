// Preloaded into the program by tests: no new process can be made, as when
// the user's process limit is reached.
#include <unistd.h>

#include <cerrno>

extern "C" pid_t fork()
{
    errno = EAGAIN;
    return -1;
}
