// The system's string functions.
#pragma once

#include "platform/types.h"

// Copies at most size - 1 characters of `source` and a terminating zero; returns
// `destination`. Nothing is written when size is 0 or less.
LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size);
// Appends as much of `source` as fits a buffer of `size` bytes holding `destination`.
LPSTR lstrcatn(LPSTR destination, LPCSTR source, int size);
