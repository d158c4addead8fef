// Text output and measuring with the font selected into a device context.
//
// Texts are bytes (see platform/font.h). ExtTextOut draws at the reference
// point that the text alignment names (TA_LEFT | TA_TOP by default: the top
// left corner of the text's cell, the cell being its width by the font's
// height). In the opaque background mode, which a new device context has, the
// cell is filled with the background colour first; ETO_OPAQUE fills the
// rectangle given, ETO_CLIPPED clips the text (and its cell) to it. Measures
// are in logical units.
#pragma once

#include "platform/gdi/types.h"

inline constexpr UINT ETO_GRAYED = 0x0001;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_EXTERNALLEADING = 0x0200;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

inline constexpr BYTE TMPF_FIXED_PITCH = 0x01; // set for a variable-pitch font, as the real flag was
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;

struct TEXTMETRIC {
    std::int16_t tmHeight;
    std::int16_t tmAscent;
    std::int16_t tmDescent;
    std::int16_t tmInternalLeading;
    std::int16_t tmExternalLeading;
    std::int16_t tmAveCharWidth;
    std::int16_t tmMaxCharWidth;
    std::int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    std::int16_t tmOverhang;
    std::int16_t tmDigitizedAspectX;
    std::int16_t tmDigitizedAspectY;
};

// `dx`, when given, holds the advance (logical units) of each character, one
// entry for each byte at which a character starts. `rect` may be null unless
// an option needs it.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
    const std::int16_t* dx);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// Width in the low word, height (the font's cell) in the high word.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Copies the face name of the selected font (as the program named it) and
// returns the number of bytes copied.
int GetTextFace(HDC dc, int size, LPSTR face);
// Text in a rectangle: lines at CR, LF or CR LF unless DT_SINGLELINE, broken
// between words with DT_WORDBREAK, aligned by the DT_ flags; "&" marks the
// next character (underlined) unless DT_NOPREFIX, "&&" is one "&". A count of
// -1 takes the text up to its NUL. DT_CALCRECT only measures: the rectangle's
// right and bottom are set to what the text needs. Returns the text's height.
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
