// Faults the display system finds in how a program uses it, where the real
// system would have misbehaved or crashed later: a data segment freed under a
// live edit control, a drawing object deleted while a device context still has
// it selected, a paint handler that never validates its window. Each fault is
// written to standard error and kept until a test takes it.
#pragma once

#include <string>
#include <vector>

namespace platform {

void reportFault(std::string description);
// The faults reported since the last call, oldest first; the list is emptied.
std::vector<std::string> takeFaults();

} // namespace platform
