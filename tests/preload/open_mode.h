// The mode argument of an open() that a preloaded library stands in for. It
// is passed only where the call may make a file: with O_CREAT, or with
// O_TMPFILE, whose bits hold O_DIRECTORY's, so all of them must be set.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>

// `arguments` started after the flags; 0 where no mode was passed.
inline mode_t openMode(int flags, va_list arguments)
{
    const bool passed = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    return passed ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}
