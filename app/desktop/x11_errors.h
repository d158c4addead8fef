// What the desktop program does about X errors that are not its own.
#pragma once

namespace desktop {

// SDL wakes its waiting loop with an event sent on a connection of its own;
// when the window goes at the same moment, the X server may take the wake-up
// after the window's end and answer BadWindow, which Xlib's default handler
// would turn into an exit of the whole program before it has given anything
// back. Installed before SDL starts, this handler lets that one error pass and
// treats every other as Xlib does. Nothing where the program is built without
// Xlib.
void tolerateWakeupRace();

} // namespace desktop
