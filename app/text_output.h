// The report's bytes as a terminal shows them.
#pragma once

#include <string>
#include <string_view>

// CR LF becomes LF; valid UTF-8 passes as it is and every other byte is read as
// Windows-1252 and written as UTF-8, U+FFFD for the five bytes that code page
// leaves undefined.
std::string toTerminalText(std::string_view bytes);
