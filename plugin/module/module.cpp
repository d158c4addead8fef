#include "plugin/module/module.h"

#include "platform/kernel/global_memory.h"

HINSTANCE moduleInstance = 0;

int LibMain(HINSTANCE instance, WORD /*dataSegment*/, WORD heapSize, LPSTR /*commandLine*/)
{
    // A library with a local heap starts with its data segment locked; it need
    // not stay so.
    if (heapSize != 0)
        UnlockSegment(static_cast<UINT>(-1));
    moduleInstance = instance;
    return 1;
}

int WEP(int /*exitType*/)
{
    return 1;
}
