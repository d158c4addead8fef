/*
 * Measures and draws text for device contexts. The selected font is realized for the context's
 * vertical scale, its glyphs are laid out in device pixels, and the results go either back to
 * logical units for the measuring calls or into one TextOp for the backend. DrawText builds on the
 * same path: it splits the text into lines, takes out the "&" marks, measures each line, then
 * draws it with ExtTextOut and underlines the marked character. Widths inside the layout are
 * device pixels, while everything DrawText computes is logical, so each conversion must happen
 * exactly once.
 */
#include "platform/gdi/text.h"

#include "platform/gdi/font.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::detail;
using platform::DevicePoint;
using platform::DeviceRect;

namespace {

// More bytes than one call of the real system could take are not drawn.
constexpr std::size_t kMaxTextBytes = 0x7FFF;

// Anything but a live font handle in the state falls back to the system font. The result refers to
// the heap's own record, so it is good only while that object lives.
const LOGFONT& selectedLogFont(const DeviceContext& dc)
{
    const GdiObject* font = findObject(dc.state.font);
    if (!font || font->kind != GdiObjectKind::Font)
        font = findObject(GetStockObject(SYSTEM_FONT));
    return font->font;
}

std::shared_ptr<const platform::RealizedFont> selectedFont(const DeviceContext& dc)
{
    // Fallback faces are sought only where the drawing is shown. Measuring and drawing on one
    // context both come through here, so they agree on the widths.
    platform::Fallback fallback = dc.backend->drawing() == platform::Drawing::Shown ? platform::Fallback::Sought
                                                                                    : platform::Fallback::Unsought;
    return platform::realizeFont(selectedLogFont(dc), pixelsPerUnitY(dc.state), fallback);
}

struct Layout {
    std::vector<platform::PlacedGlyph> glyphs; // x from the text's left edge
    int width = 0; // device pixels
};

Layout layOut(const DeviceContext& dc, const platform::RealizedFont& font, const char* text, std::size_t count,
    const std::int16_t* dx)
{
    Layout layout;
    double scale = pixelsPerUnitX(dc.state);
    for (const platform::TextCharacter& c : platform::decodeText(text, count)) {
        platform::RealizedFont::Glyph g = font.glyph(c.code);
        layout.glyphs.push_back({ g.index, g.face, layout.width });
        // dx is in logical units with entries by byte, so a character of several bytes uses only
        // the entry at c.byte. Each advance is rounded by itself to whole pixels: two advances of
        // 5 at 1.5 pixels per unit give 8 + 8 = 16, not 15.
        int advance = dx ? static_cast<int>(std::lround(dx[c.byte] * scale)) : g.advance;
        layout.width += advance;
    }
    return layout;
}

// The width of a text in device pixels, as layOut lays it out without
// advances of the caller's: a text of ASCII bytes alone (each its own
// character in the code page and in UTF-8 alike) is measured without being
// decoded or placed, as the controls measure their lines over and over.
int widthOf(const DeviceContext& dc, const platform::RealizedFont& font, const char* text, std::size_t count)
{
    int width = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The sum so far is dropped and the whole text measured again, since layOut starts from
        // the first byte.
        if (byte >= 0x80)
            return layOut(dc, font, text, count, nullptr).width;
        width += font.glyph(byte).advance;
    }
    return width;
}

std::size_t boundedCount(LPCSTR text, int count)
{
    if (!text || count <= 0)
        return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(count), kMaxTextBytes);
}

bool extentOf(HDC handle, LPCSTR text, int count, SIZE* size)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc || !size)
        return false;
    auto font = selectedFont(*dc);
    // An empty or null text has width 0 but still the height of the font.
    int width = widthOf(*dc, *font, text, boundedCount(text, count));
    *size = SIZE { platform::coord(lengthToLogicalX(dc->state, width)),
        platform::coord(lengthToLogicalY(dc->state, font->metrics().height)) };
    return true;
}

} // namespace

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
    const std::int16_t* dx)
{
    DeviceContext* dc = findDc(handle);
    // A null text is accepted with a count of 0, which lets a caller fill or clip a rectangle
    // without any text.
    if (!dc || (!text && count > 0))
        return FALSE;
    std::size_t length = text ? std::min<std::size_t>(count, kMaxTextBytes) : 0;
    DcState& s = dc->state;
    bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    // A context nobody sees draws nothing: the text is placed only when the
    // current position moves on by it.
    if (!updateCp && dc->backend->drawing() == platform::Drawing::Discarded)
        return TRUE;
    auto font = selectedFont(*dc);
    Layout layout = layOut(*dc, *font, text, length, dx);
    const platform::FontMetrics& m = font->metrics();
    // With TA_UPDATECP the x and y passed in are ignored and the text starts at the current
    // position.
    POINT reference = updateCp ? s.position : POINT { platform::coord(x), platform::coord(y) };
    DevicePoint p = onBackend(*dc, reference.x, reference.y);

    int left = p.x;
    // TA_CENTER (6) includes the bit of TA_RIGHT (2), so it serves as the mask and the result is
    // compared whole; testing single bits would take centred text for right-aligned. With p.x =
    // 100 and a width of 31, right alignment starts at 69 and centring at 85.
    UINT horizontal = s.textAlign & TA_CENTER;
    if (horizontal == TA_RIGHT)
        left = p.x - layout.width;
    else if (horizontal == TA_CENTER)
        left = p.x - layout.width / 2;
    int top = p.y;
    // TA_BASELINE masks the vertical choice in the same way. With p.y = 50 and an ascent of 12,
    // baseline alignment puts the top at 38, and op.baseline comes out at 50 again.
    UINT vertical = s.textAlign & TA_BASELINE;
    if (vertical == TA_BASELINE)
        top = p.y - m.ascent;
    else if (vertical == TA_BOTTOM)
        top = p.y - m.height;

    platform::TextOp op;
    op.font = font;
    op.glyphs = std::move(layout.glyphs);
    // layOut counted x from the text's left edge; here the glyphs move to their place on the
    // backend.
    for (platform::PlacedGlyph& g : op.glyphs)
        g.x += left;
    op.cell = { left, top, left + layout.width, top + m.height };
    op.baseline = top + m.ascent;
    op.textColor = s.textColor;
    op.bkColor = s.bkColor;
    op.fillCell = s.bkMode == OPAQUE;
    // The clip starts as what the context may touch and ETO_CLIPPED can only narrow it. The same
    // op is then sent once for each piece of it that other windows leave free.
    DeviceRect clip = drawableArea(*dc);
    if (rect) {
        op.logicalRect = *rect;
        op.hasRect = true;
        if (options & ETO_OPAQUE)
            op.opaqueRect = onBackend(*dc, *rect);
        if (options & ETO_CLIPPED)
            clip = clip.intersect(onBackend(*dc, *rect));
    }
    // From here on the op carries what the program passed, in logical units, beside the device
    // geometry set above; a recording context reports both.
    op.text.assign(text ? text : "", length);
    op.logicalOrigin = reference;
    op.options = options;
    op.bkMode = s.bkMode;
    op.align = s.textAlign;
    const LOGFONT& logFont = selectedLogFont(*dc);
    op.faceName = logFont.lfFaceName;
    op.fontHeight = logFont.lfHeight;
    op.fontWeight = logFont.lfWeight;
    // FIXME: underlined and struck-out fonts draw without their lines.
    for (const DeviceRect& piece : drawablePieces(*dc, clip))
        dc->backend->text(op, piece);

    // The position moves by the width in logical units: from 100, a text 30 wide ends at 130, or
    // at 70 when right-aligned. Centred text leaves it where it was.
    if (updateCp) {
        int width = lengthToLogicalX(s, layout.width);
        if (horizontal == TA_RIGHT)
            s.position.x = platform::coord(s.position.x - width);
        else if (horizontal != TA_CENTER)
            s.position.x = platform::coord(s.position.x + width);
    }
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned one.
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, count)), nullptr);
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count)
{
    SIZE size {};
    if (!extentOf(dc, text, count, &size))
        return 0;
    // Width in the low word, height in the high one: 40 by 13 gives 0x000D0028. An empty text
    // still returns its height, so 0 normally means failure.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size)
{
    return extentOf(dc, text, count, size) ? TRUE : FALSE;
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* metrics)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc || !metrics)
        return FALSE;
    const DcState& s = dc->state;
    const platform::FontMetrics& m = selectedFont(*dc)->metrics();
    // Heights go through the vertical scale and widths through the horizontal one, which can
    // differ under MM_ANISOTROPIC.
    auto y = [&](int pixels) { return platform::coord(lengthToLogicalY(s, pixels)); };
    auto x = [&](int pixels) { return platform::coord(lengthToLogicalX(s, pixels)); };
    *metrics = TEXTMETRIC {};
    metrics->tmHeight = y(m.height);
    metrics->tmAscent = y(m.ascent);
    metrics->tmDescent = y(m.descent);
    metrics->tmInternalLeading = y(m.internalLeading);
    metrics->tmExternalLeading = y(m.externalLeading);
    metrics->tmAveCharWidth = x(m.aveCharWidth);
    metrics->tmMaxCharWidth = x(m.maxCharWidth);
    metrics->tmWeight = platform::coord(m.weight);
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    // Despite its name, TMPF_FIXED_PITCH is set for a font of variable pitch, so the fixed branch
    // leaves it out.
    metrics->tmPitchAndFamily = m.fixedPitch ? static_cast<BYTE>(FF_MODERN | TMPF_TRUETYPE | TMPF_VECTOR)
                                             : static_cast<BYTE>(FF_SWISS | TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);
    metrics->tmCharSet = ANSI_CHARSET;
    metrics->tmDigitizedAspectX = platform::coord(deviceOf(*dc).pixelsPerInchX);
    metrics->tmDigitizedAspectY = platform::coord(deviceOf(*dc).pixelsPerInchY);
    return TRUE;
}

int GetTextFace(HDC handle, int size, LPSTR face)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc || !face || size <= 0)
        return 0;
    const LOGFONT& logFont = selectedLogFont(*dc);
    // The name may fill all LF_FACESIZE bytes without a terminator, hence strnlen. One byte of the
    // buffer is kept for the terminator: a 12-letter name with size 8 copies 7 letters and returns
    // 7.
    std::size_t length = std::min<std::size_t>(strnlen(logFont.lfFaceName, LF_FACESIZE), static_cast<std::size_t>(size - 1));
    std::memcpy(face, logFont.lfFaceName, length);
    face[length] = '\0';
    return static_cast<int>(length);
}

namespace {

struct TextLine {
    std::string text;
    std::size_t underline = std::string::npos; // the marked character's byte
};

enum class Prefixes { Kept, Marked }; // DT_NOPREFIX keeps "&" as it is

// Takes the "&" marks out of a line.
TextLine withoutPrefixes(const std::string& raw, Prefixes prefixes)
{
    TextLine line;
    if (prefixes == Prefixes::Kept) {
        line.text = raw;
        return line;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // "&File" becomes "File" with byte 0 marked, and "A && B" becomes "A & B" with no mark.
        // Only the first mark counts, and a lone "&" at the very end stays as text.
        if (raw[i] == '&' && i + 1 < raw.size()) {
            ++i;
            if (raw[i] != '&' && line.underline == std::string::npos)
                line.underline = line.text.size();
        }
        line.text += raw[i];
    }
    return line;
}

// Unlike the overload above, this one answers in logical units; it is 0 when the context is not
// found.
int widthOf(HDC dc, const std::string& text)
{
    SIZE size {};
    extentOf(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Breaks a line between words so that each piece fits the width; a word
// wider than the width stands alone.
std::vector<TextLine> wrap(HDC dc, const TextLine& line, int width)
{
    std::vector<TextLine> pieces;
    std::size_t start = 0;
    const std::string& t = line.text;
    // The second condition gives an empty line one empty piece, so that blank lines keep their
    // height.
    while (start < t.size() || pieces.empty()) {
        std::size_t end = start;
        std::size_t lastFit = std::string::npos;
        while (end < t.size()) {
            std::size_t next = t.find(' ', end);
            if (next == std::string::npos)
                next = t.size();
            // The first word is taken whatever its width, so each round moves forward. If five
            // characters fit, "aa bb cc" passes "aa" and "aa bb", stops at the third word and
            // gives "aa bb" and "cc".
            if (widthOf(dc, t.substr(start, next - start)) > width && lastFit != std::string::npos)
                break;
            lastFit = next;
            end = next + (next < t.size() ? 1 : 0);
            if (next == t.size())
                break;
        }
        std::size_t pieceEnd = lastFit == std::string::npos ? t.size() : lastFit;
        TextLine piece;
        piece.text = t.substr(start, pieceEnd - start);
        // The mark goes with the piece that holds it, counted from that piece's start: byte 7 of
        // the line is byte 1 of a piece starting at 6.
        if (line.underline != std::string::npos && line.underline >= start && line.underline < pieceEnd)
            piece.underline = line.underline - start;
        pieces.push_back(std::move(piece));
        start = pieceEnd;
        // Spaces at a break belong to neither piece, so the next one starts with a word.
        while (start < t.size() && t[start] == ' ')
            ++start;
        if (pieceEnd >= t.size())
            break;
    }
    return pieces;
}

std::vector<TextLine> linesOf(HDC dc, const std::string& text, UINT format, int width)
{
    Prefixes prefixes = (format & DT_NOPREFIX) ? Prefixes::Kept : Prefixes::Marked;
    std::vector<std::string> raw;
    if (format & DT_SINGLELINE) {
        raw.push_back(text);
    } else {
        std::size_t start = 0;
        // The loop runs one past the last byte to close the final line. CR, LF and the pair CR LF
        // each end one line, so "a\r\nb\n" gives "a", "b" and an empty third line.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
                raw.push_back(text.substr(start, i - start));
                if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
    }
    std::vector<TextLine> lines;
    for (const std::string& r : raw) {
        // Marks come out before wrapping, so that a "&" that is not drawn takes no width.
        TextLine line = withoutPrefixes(r, prefixes);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            for (TextLine& piece : wrap(dc, line, width))
                lines.push_back(std::move(piece));
        } else {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// The line under a marked character, in the text colour.
void underline(HDC handle, const TextLine& line, int x, int y)
{
    DeviceContext* dc = findDc(handle);
    if (!dc || line.underline == std::string::npos || line.underline >= line.text.size())
        return;
    TEXTMETRIC tm {};
    GetTextMetrics(handle, &tm);
    int before = widthOf(handle, line.text.substr(0, line.underline));
    // UTF-8 continuation bytes (0x80 to 0xBF) are added to the marked byte, so the line spans the
    // whole character: 2 bytes for C3 A9.
    std::size_t length = 1;
    while (line.underline + length < line.text.size()
        && (static_cast<unsigned char>(line.text[line.underline + length]) & 0xC0) == 0x80)
        ++length;
    int width = widthOf(handle, line.text.substr(line.underline, length));
    // One logical unit high, starting one below the baseline: with y = 20 and an ascent of 12 it
    // covers 33 to 34.
    RECT r = platform::makeRect(x + before, y + tm.tmAscent + 1, x + before + width, y + tm.tmAscent + 2);
    platform::FillOp fill { onBackend(*dc, r), dc->state.textColor, r };
    for (const DeviceRect& piece : drawablePieces(*dc, drawableArea(*dc)))
        dc->backend->fill(fill, piece);
}

} // namespace

int DrawText(HDC handle, LPCSTR text, int count, RECT* rect, UINT format)
{
    DeviceContext* dc = findDc(handle);
    if (!dc || !rect || !text)
        return 0;
    // A negative count means the text ends at its NUL; the search for it stops at kMaxTextBytes.
    std::size_t length = count < 0 ? strnlen(text, kMaxTextBytes) : std::min<std::size_t>(count, kMaxTextBytes);
    std::string all(text, length);
    int width = rect->right - rect->left;
    std::vector<TextLine> lines = linesOf(handle, all, format, width);
    TEXTMETRIC tm {};
    GetTextMetrics(handle, &tm);
    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int total = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, widthOf(handle, line.text));
        // Without DT_WORDBREAK the rectangle shrinks or grows to the widest line. With it the
        // given width stays unless a word sticks out: for left 10 and width 100, a widest line of
        // 60 keeps right at 110, while one of 130 moves it to 140.
        if (!(format & DT_WORDBREAK) || widest > width)
            rect->right = platform::coord(rect->left + widest);
        rect->bottom = platform::coord(rect->top + total);
        return total;
    }
    // This comes after DT_CALCRECT, so measuring works on a context whose drawing is discarded.
    if (dc->backend->drawing() == platform::Drawing::Discarded)
        return total; // nobody sees it drawn
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    // The x and y worked out below are the top left corner of each line, so the program's
    // alignment is set aside until the end. This also turns TA_UPDATECP off, which would make
    // ExtTextOut ignore them.
    UINT align = SetTextAlign(handle, TA_LEFT | TA_TOP);
    UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const TextLine& line : lines) {
        int lineWidth = widthOf(handle, line.text);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - lineWidth) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - lineWidth;
        ExtTextOut(handle, x, y, options, rect, line.text.data(), static_cast<UINT>(line.text.size()), nullptr);
        underline(handle, line, x, y);
        y += lineHeight;
    }
    SetTextAlign(handle, align);
    return total;
}
