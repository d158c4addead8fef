// A device context that records what it is asked to draw instead of drawing
// it, for tests that assert a drawing's geometry exactly. The GDI works for it
// as for any other device (mapping, clipping, pens, text layout) and hands it
// the same operations that the cairo backend puts on a surface, so what is
// recorded is what a screen or bitmap context would draw.
//
// Each record holds the coordinates twice: as the program passed them, in
// logical units (from, to, rect, origin), and as they reached the device, in
// its pixels (deviceFrom, deviceTo, deviceRect). With the default mapping
// (MM_TEXT, origins 0) the two are the same.
#pragma once

#include "platform/gdi/backend.h"
#include "platform/gdi/dc.h"

#include <string>
#include <vector>

namespace platform {

enum class RecordedKind {
    Line, // LineTo
    Fill, // FillRect, and the underline of a marked character of DrawText
    Frame, // FrameRect
    Text, // ExtTextOut, TextOut, DrawText
    Pixel, // SetPixel
};

struct RecordedCall {
    RecordedKind kind = RecordedKind::Line;
    // Logical: a line's ends; a pixel's place in `from`; a text's reference
    // point in `from`.
    POINT from {};
    POINT to {};
    // Logical: a fill's or a frame's rectangle; a text's ExtTextOut rectangle
    // (hasRect says whether there was one).
    RECT rect {};
    bool hasRect = false;
    DevicePoint deviceFrom {};
    DevicePoint deviceTo {};
    // A fill's or frame's rectangle; a text's cell.
    DeviceRect deviceRect {};
    // The pen of a line, its width in logical units as created.
    int penStyle = 0;
    int penWidth = 0;
    // A line's pen colour, a fill's, frame's or pixel's colour, a text's colour.
    COLORREF color = 0;
    // A text's bytes as the program gave them, its options and look.
    std::string text;
    UINT options = 0;
    UINT align = 0;
    int bkMode = 0;
    // A text's background colour; for a styled line the colour its gaps get,
    // CLR_INVALID when they are left alone (the transparent mode).
    COLORREF bkColor = 0;
    std::string fontFace;
    int fontHeight = 0;
    int fontWeight = 0;
    // What the call could touch, in device pixels.
    DeviceRect clip {};
};

// A context recording on a device of that many pixels that stands for the
// display: isScreenDC is true and GetDeviceCaps answers as for the screen,
// except that HORZRES and VERTRES are the size given.
HDC createRecordingDC(int width, int height);
// A context recording for any device, a printer for one (DT_RASPRINTER,
// 300 pixels per inch, ...); isScreenDC is false for it.
HDC createRecordingDC(const DeviceDescription& device);
// What the context recorded, oldest first; empty for a context that does not
// record. The records go with DeleteDC.
std::vector<RecordedCall> recordedCalls(HDC dc);
void clearRecordedCalls(HDC dc);

// One line per record, such as
//   line (10,20)-(30,20) PS_DOT 1 rgb(192,192,192)
//   text (5,6) "1000K" rect (5,6)-(40,19) ETO_CLIPPED opaque rgb(0,0,0) on rgb(255,255,255) "DejaVu Sans" -11 400
std::string toString(const RecordedCall& call);
std::string toString(const std::vector<RecordedCall>& calls);

} // namespace platform
