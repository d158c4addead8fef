// The report's text, grown exactly to fit in a relocatable host block.
#pragma once

#include "host/zelminfo.h"

#include <cstdint>

struct TextHandle {
    Handle handle;       // block of length + 1 bytes once anything was appended
    std::int32_t length; // text bytes, not counting the terminating zero
};

// Each append resizes the block once, to the new length plus one. When the
// block cannot grow, the text stays as it was and nothing is appended.
std::int16_t AppendText(TextHandle* text, const char* string);
std::int32_t AppendBytes(TextHandle* text, Handle source, std::int32_t count);
// Appends string n of the plug-in's list 1000, whatever module is current.
void AppendIndexedString(TextHandle* text, std::int16_t index);
