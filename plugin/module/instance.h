// What one analysis window owns.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

struct MovieRecord;
struct MovieFacts;

// One per analysis window, in a relocatable host block: read it again through
// its handle after any host call that may move memory.
struct InstanceRecord {
    MovieRef movie;
    MovieRecord* movieRecord;
    HINSTANCE resourceModule; // kept for the host; the plug-in never reads it
    HGLOBAL textSegment;      // the text control's data segment, 0 when not allocated
    UINT menuHelpMessage;     // kept for the host; the plug-in never reads it
    // What the plug-in worked out of the movie once it was read, in a fixed
    // host block; null until then.
    MovieFacts* facts;
};

inline InstanceRecord* InstanceOf(Handle instance)
{
    return reinterpret_cast<InstanceRecord*>(*instance);
}
