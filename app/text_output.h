// The report's bytes as a terminal shows them.
#pragma once

#include <string>
#include <string_view>

// CR LF becomes LF; the rest is the system's code page decoded to UTF-8
// (platform/kernel/code_page.h): valid UTF-8 passes as it is, every other byte
// is its Windows-1252 character.
std::string toTerminalText(std::string_view bytes);
