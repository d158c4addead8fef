/*
 * Decodes the bytes one character at a time and re-encodes those it keeps.
 */
#include "app/text_output.h"

#include "platform/kernel/code_page.h"

std::string toTerminalText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const platform::TextCharacter& c : platform::decodeText(bytes)) {
        // Only the CR touching an LF goes: "\r\r\n" gives "\r\n", and a final CR stays.
        if (c.code == '\r' && c.byte + 1 < bytes.size() && bytes[c.byte + 1] == '\n')
            continue;
        platform::appendUtf8(out, c.code);
    }
    return out;
}
