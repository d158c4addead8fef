/*
 * Keeps drawing operations as a list of records and turns that list into text that can be
 * compared. Each operation reaches a RecordingBackend with its clip; the backend starts a record
 * with base(), copies the operation's logical and device values into it and stores it with add().
 * The free functions find the list through recorderOf(), which gives null for a context of another
 * kind, so such a context reads as having no records and clearing it does nothing. Records stay in
 * drawing order until they are cleared or the context goes.
 */
#include "platform/gdi/recording.h"

#include "platform/gdi/font.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text.h"

#include <cstdio>

namespace platform {

namespace {

class RecordingBackend final : public GdiBackend {
public:
    RecordingBackend(int width, int height)
        : width_(width)
        , height_(height)
    {
    }

    // A reference to the live list, which the next drawing may reallocate; recordedCalls()
    // therefore returns a copy that later drawing leaves alone.
    const std::vector<RecordedCall>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

    DeviceRect bounds() const override { return { 0, 0, width_, height_ }; }

    void fill(const FillOp& op, const DeviceRect& clip) override
    {
        RecordedCall call = base(RecordedKind::Fill, clip);
        call.rect = op.logical;
        call.deviceRect = op.rect;
        call.color = op.color;
        add(std::move(call));
    }

    void frame(const FrameOp& op, const DeviceRect& clip) override
    {
        RecordedCall call = base(RecordedKind::Frame, clip);
        call.rect = op.logical;
        call.deviceRect = op.rect;
        call.color = op.color;
        add(std::move(call));
    }

    void line(const LineOp& op, const DeviceRect& clip) override
    {
        RecordedCall call = base(RecordedKind::Line, clip);
        call.from = op.logicalFrom;
        call.to = op.logicalTo;
        call.deviceFrom = op.from;
        call.deviceTo = op.to;
        call.penStyle = op.pen.style;
        call.penWidth = op.pen.logicalWidth;
        call.color = op.pen.color;
        call.bkColor = op.pen.gapColor;
        add(std::move(call));
    }

    void text(const TextOp& op, const DeviceRect& clip) override
    {
        RecordedCall call = base(RecordedKind::Text, clip);
        call.from = op.logicalOrigin;
        call.rect = op.logicalRect;
        call.hasRect = op.hasRect;
        // The cell's top left corner, not the reference point turned into pixels: for
        // right-aligned text 50 pixels wide at x 100 in the default mapping, from.x is 100 and
        // deviceFrom.x is 50.
        call.deviceFrom = { op.cell.left, op.cell.top };
        call.deviceRect = op.cell;
        call.color = op.textColor;
        call.text = op.text;
        call.options = op.options;
        call.align = op.align;
        call.bkMode = op.bkMode;
        call.bkColor = op.bkColor;
        call.fontFace = op.faceName;
        call.fontHeight = op.fontHeight;
        call.fontWeight = op.fontWeight;
        add(std::move(call));
    }

    void pixel(const PixelOp& op, const DeviceRect& clip) override
    {
        RecordedCall call = base(RecordedKind::Pixel, clip);
        call.from = op.logical;
        call.deviceFrom = op.point;
        call.color = op.color;
        add(std::move(call));
    }

    // No pixels are kept, so there is no colour to read back, not even one that pixel() has just
    // recorded.
    COLORREF getPixel(DevicePoint) const override { return CLR_INVALID; }

private:
    RecordedCall base(RecordedKind kind, const DeviceRect& clip) const
    {
        RecordedCall call;
        call.kind = kind;
        // Cut to the device: on one 640 pixels wide, a clip reaching to x 700 is recorded as
        // ending at 640.
        call.clip = clip.intersect(bounds());
        return call;
    }

    void add(RecordedCall call)
    {
        // A drawing in a loop that never ends would fill memory; the first
        // records are the ones that tell what went wrong.
        constexpr std::size_t kMaxRecords = 1'000'000;
        // Past the limit further calls are dropped without a sign; after clear() there is room
        // again and recording goes on.
        if (calls_.size() < kMaxRecords)
            calls_.push_back(std::move(call));
    }

    int width_;
    int height_;
    std::vector<RecordedCall> calls_;
};

// The kind is tested before the cast because static_cast checks nothing itself: a context of kind
// Recording must have been made with a RecordingBackend, as createRecordingDC() does. The pointer
// is borrowed from the context and must not outlive it.
RecordingBackend* recorderOf(HDC handle)
{
    detail::DeviceContext* dc = detail::findDc(handle);
    if (!dc || dc->kind != detail::DcKind::Recording)
        return nullptr;
    return static_cast<RecordingBackend*>(dc->backend.get());
}

const char* styleName(int style)
{
    // Indexed by the pen style's value, so the order has to follow the PS_ constants, from
    // PS_SOLID at 0 to PS_INSIDEFRAME at 6.
    static const char* const kNames[] = { "PS_SOLID", "PS_DASH", "PS_DOT", "PS_DASHDOT", "PS_DASHDOTDOT", "PS_NULL",
        "PS_INSIDEFRAME" };
    return style >= 0 && style < static_cast<int>(std::size(kNames)) ? kNames[style] : "PS_?";
}

std::string colour(COLORREF c)
{
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

std::string point(POINT p)
{
    // snprintf rather than string concatenation, which GCC 12 at -O3 wrongly
    // warns about (-Wrestrict).
    char text[24];
    // The longest pair of 16-bit coordinates, (-32768,-32768), takes 15 characters and the
    // terminating null; anything too long for the buffer would be cut, not written past it.
    std::snprintf(text, sizeof text, "(%d,%d)", p.x, p.y);
    return text;
}

std::string rect(const RECT& r)
{
    return point(POINT { r.left, r.top }) + "-" + point(POINT { r.right, r.bottom });
}

} // namespace

HDC createRecordingDC(int width, int height)
{
    DeviceDescription device;
    device.width = width;
    device.height = height;
    HDC dc = createRecordingDC(device);
    // Marked afterwards because the overload called above serves devices of every sort; when it
    // refuses the size, there is no context to mark.
    if (detail::DeviceContext* context = detail::findDc(dc))
        context->standsForScreen = true;
    return dc;
}

HDC createRecordingDC(const DeviceDescription& device)
{
    // A side of 0 passes, unlike in createBitmapDC(); the context then exists but has no pixels.
    if (device.width < 0 || device.height < 0 || device.pixelsPerInchX <= 0 || device.pixelsPerInchY <= 0)
        return 0;
    return detail::addContext(
        detail::DcKind::Recording, std::make_shared<RecordingBackend>(device.width, device.height), device);
}

std::vector<RecordedCall> recordedCalls(HDC dc)
{
    RecordingBackend* recorder = recorderOf(dc);
    return recorder ? recorder->calls() : std::vector<RecordedCall> {};
}

void clearRecordedCalls(HDC dc)
{
    if (RecordingBackend* recorder = recorderOf(dc))
        recorder->clear();
}

// Prints logical coordinates only; device coordinates and the clip have to be checked in the
// record itself. A red fill gives, for example, "fill (0,0)-(10,5) rgb(255,0,0)".
std::string toString(const RecordedCall& call)
{
    switch (call.kind) {
    case RecordedKind::Line:
        return "line " + point(call.from) + "-" + point(call.to) + " " + styleName(call.penStyle) + " "
            + std::to_string(call.penWidth) + " " + colour(call.color);
    case RecordedKind::Fill:
        return "fill " + rect(call.rect) + " " + colour(call.color);
    case RecordedKind::Frame:
        return "frame " + rect(call.rect) + " " + colour(call.color);
    case RecordedKind::Pixel:
        return "pixel " + point(call.from) + " " + colour(call.color);
    case RecordedKind::Text: {
        std::string s = "text " + point(call.from) + " \"" + textAsUtf8(call.text.data(), call.text.size()) + "\"";
        if (call.hasRect)
            s += " rect " + rect(call.rect);
        if (call.options & ETO_CLIPPED)
            s += " ETO_CLIPPED";
        if (call.options & ETO_OPAQUE)
            s += " ETO_OPAQUE";
        // The TA_ bits in decimal, 6 for TA_CENTER; the default alignment, 0, is left out.
        if (call.align != 0)
            s += " align " + std::to_string(call.align);
        s += call.bkMode == OPAQUE ? " opaque " : " transparent ";
        s += colour(call.color) + " on " + colour(call.bkColor);
        s += " \"" + call.fontFace + "\" " + std::to_string(call.fontHeight) + " " + std::to_string(call.fontWeight);
        return s;
    }
    }
    return {};
}

std::string toString(const std::vector<RecordedCall>& calls)
{
    std::string all;
    // Every record ends with a newline, the last one too, so an expected text needs it as well; no
    // records give an empty string.
    for (const RecordedCall& call : calls)
        all += toString(call) + "\n";
    return all;
}

} // namespace platform
