// A pseudo-terminal for tests that give a program a terminal to write on.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace cli {

// The terminal's side of a pseudo-terminal, read until the writer closes.
struct PseudoTerminal {
    int master = -1;
    std::string slave;
    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            if (master >= 0)
                close(master);
            master = -1;
            return;
        }
        slave = ptsname(master);
    }
    ~PseudoTerminal()
    {
        if (master >= 0)
            close(master);
    }
    std::string drain() const
    {
        std::string out;
        char buffer[4096];
        pollfd waiting { master, POLLIN, 0 };
        while (poll(&waiting, 1, 200) > 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
};

} // namespace cli
