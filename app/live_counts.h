// A testing aid of the front ends, not part of their interface: when the
// environment variable MA_LIVE_COUNTS names a file, the program writes into it
// one line of every count of live objects that the host and the platform keep,
// taken as it starts ("start ..."), and one taken as it returns, after
// everything has been given back ("end ..."). The end-to-end tests check that
// the two lines are the same.
#pragma once

// Appends a line of the live counts, `when` first, to MA_LIVE_COUNTS's file;
// the start line begins the file anew.
void noteLiveCounts(const char* when);
