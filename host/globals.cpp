#include "host/zelminfo.h"

HostGlobalRecord* HostGlobals()
{
    // The decimal separator starts as a full stop; the front end sets it from the
    // locale or the user's choice.
    static HostGlobalRecord globals { '.', 0, 0, 0 };
    return &globals;
}
