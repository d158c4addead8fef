/*
 * Converts between a template's packed bytes and a DialogTemplate. parseDialogTemplate pulls the
 * header, the optional font and then the items through one Reader, whose position the helper
 * functions share; the first failed read gives up the whole template. writeDialogTemplate pushes
 * the same fields in the same order through a Writer. The fields have no tags or offsets, so
 * lengths and optional parts must be decided alike on both sides, or what follows is read from the
 * wrong place.
 */
#include "platform/dialogs/dialog_template.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A cursor over bytes that the caller keeps alive: the span is not a copy. Each read checks what
// is left before it moves, so pos_ stays within the size and the unsigned subtraction cannot wrap.
// A read of several parts may fail after the first has advanced, so a Reader is dropped after a
// failure, not resumed.
class Reader {
public:
    explicit Reader(std::span<const BYTE> bytes)
        : bytes_(bytes)
    {
    }

    bool byte(BYTE* value)
    {
        if (bytes_.size() - pos_ < 1)
            return fail();
        *value = bytes_[pos_++];
        return true;
    }

    bool word(WORD* value)
    {
        // Built from single bytes, so neither the host's byte order nor alignment matters: 0x34,
        // 0x12 gives 0x1234.
        if (bytes_.size() - pos_ < 2)
            return fail();
        *value = static_cast<WORD>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }

    bool coordinate(std::int16_t* value)
    {
        WORD raw = 0;
        if (!word(&raw))
            return false;
        *value = static_cast<std::int16_t>(raw);
        return true;
    }

    bool dword(DWORD* value)
    {
        WORD low = 0;
        WORD high = 0;
        if (!word(&low) || !word(&high))
            return false;
        *value = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
        return true;
    }

    bool string(std::string* value)
    {
        std::size_t available = bytes_.size() - pos_;
        const BYTE* start = bytes_.data() + pos_;
        // One byte more than the limit is searched, so 1024 characters with their NUL pass. No NUL
        // found there means the data ended or the string is too long.
        const void* end = std::memchr(start, 0, std::min(available, kMaxTemplateString + 1));
        if (!end)
            return fail();
        std::size_t length = static_cast<std::size_t>(static_cast<const BYTE*>(end) - start);
        value->assign(reinterpret_cast<const char*>(start), length);
        pos_ += length + 1;
        return true;
    }

    // Leaves the position alone, so that a caller can tell a marker byte from the first letter of
    // a string.
    bool peek(BYTE* value) const
    {
        if (bytes_.size() - pos_ < 1)
            return false;
        *value = bytes_[pos_];
        return true;
    }

    bool bytes(std::size_t count, std::vector<BYTE>* out)
    {
        if (bytes_.size() - pos_ < count)
            return fail();
        out->assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
            bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
        pos_ += count;
        return true;
    }

private:
    bool fail() { return false; }

    std::span<const BYTE> bytes_;
    std::size_t pos_ = 0;
};

// A name or a number: 0 for none, 0xFF and a WORD, or a string.
bool nameOrNumber(Reader& r, bool* present, std::string* name, WORD* number)
{
    BYTE first = 0;
    if (!r.peek(&first))
        return false;
    if (first == 0) {
        BYTE skipped = 0;
        *present = false;
        return r.byte(&skipped);
    }
    *present = true;
    if (first == 0xFF) {
        BYTE skipped = 0;
        return r.byte(&skipped) && r.word(number);
    }
    return r.string(name);
}

const char* predefinedClass(BYTE code)
{
    switch (code) {
    case 0x80:
        return "button";
    case 0x81:
        return "edit";
    case 0x82:
        return "static";
    case 0x83:
        return "listbox";
    case 0x84:
        return "scrollbar";
    case 0x85:
        return "combobox";
    default:
        // A class byte the system does not know names no class; creating the
        // item fails.
        return "";
    }
}

bool readItem(Reader& r, DialogItemTemplate* item)
{
    if (!r.coordinate(&item->x) || !r.coordinate(&item->y) || !r.coordinate(&item->cx) || !r.coordinate(&item->cy)
        || !r.word(&item->id) || !r.dword(&item->style))
        return false;
    BYTE first = 0;
    if (!r.peek(&first))
        return false;
    // The high bit marks a one-byte class code; 0x81 gives "edit". A lower first byte begins a
    // name, which r.string reads whole since peek did not move.
    if (first & 0x80) {
        BYTE code = 0;
        r.byte(&code);
        item->className = predefinedClass(code);
    } else if (!r.string(&item->className)) {
        return false;
    }
    if (!r.peek(&first))
        return false;
    if (first == 0xFF) {
        BYTE skipped = 0;
        item->textIsId = true;
        if (!r.byte(&skipped) || !r.word(&item->textId))
            return false;
    } else if (!r.string(&item->text)) {
        return false;
    }
    BYTE extra = 0;
    return r.byte(&extra) && r.bytes(extra, &item->creationData);
}

} // namespace

std::optional<DialogTemplate> parseDialogTemplate(std::span<const BYTE> bytes)
{
    constexpr DWORD kSetFont = 0x40; // DS_SETFONT
    Reader r(bytes);
    DialogTemplate t;
    BYTE count = 0;
    bool hasClass = false;
    if (!r.dword(&t.style) || !r.byte(&count) || !r.coordinate(&t.x) || !r.coordinate(&t.y) || !r.coordinate(&t.cx)
        || !r.coordinate(&t.cy) || !nameOrNumber(r, &t.hasMenu, &t.menuName, &t.menuId)
        || !nameOrNumber(r, &hasClass, &t.className, &t.classAtom) || !r.string(&t.caption))
        return std::nullopt;
    if (t.style & kSetFont) {
        t.hasFont = true;
        if (!r.word(&t.pointSize) || !r.string(&t.faceName))
            return std::nullopt;
    }
    // The count came from one byte, so at most 255 items are made. Bytes after the last item are
    // ignored.
    t.items.resize(count);
    for (DialogItemTemplate& item : t.items) {
        if (!readItem(r, &item))
            return std::nullopt;
    }
    return t;
}

namespace {

// Collects the output; take moves the buffer out, so it comes last.
class Writer {
public:
    void byte(BYTE value) { bytes_.push_back(value); }
    void word(WORD value)
    {
        byte(static_cast<BYTE>(value & 0xFF));
        byte(static_cast<BYTE>(value >> 8));
    }
    void dword(DWORD value)
    {
        word(static_cast<WORD>(value & 0xFFFF));
        word(static_cast<WORD>(value >> 16));
    }
    void string(const std::string& text)
    {
        // Cut at a NUL inside the text and at the limit, so that Reader finds the terminator where
        // the string ends. Without a NUL, find gives npos and the other bounds decide.
        std::size_t length = std::min(text.find('\0'), std::min(text.size(), kMaxTemplateString));
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        byte(0);
    }
    void nameOrNumber(bool present, const std::string& name, WORD number)
    {
        if (!present) {
            byte(0);
        } else if (name.empty()) {
            byte(0xFF);
            word(number);
        } else {
            string(name);
        }
    }
    std::vector<BYTE> take() { return std::move(bytes_); }

private:
    std::vector<BYTE> bytes_;
};

} // namespace

std::vector<BYTE> writeDialogTemplate(const DialogTemplate& t)
{
    constexpr DWORD kSetFont = 0x40; // DS_SETFONT
    constexpr std::size_t kMaxCount = 255;
    std::size_t count = std::min(t.items.size(), kMaxCount);
    Writer w;
    // The style bit follows hasFont, whatever t.style holds, because the parser goes by that bit
    // to expect a point size and face name.
    w.dword(t.hasFont ? t.style | kSetFont : t.style & ~kSetFont);
    w.byte(static_cast<BYTE>(count));
    w.word(static_cast<WORD>(t.x));
    w.word(static_cast<WORD>(t.y));
    w.word(static_cast<WORD>(t.cx));
    w.word(static_cast<WORD>(t.cy));
    w.nameOrNumber(t.hasMenu, t.menuName, t.menuId);
    w.nameOrNumber(!t.className.empty() || t.classAtom != 0, t.className, t.classAtom);
    w.string(t.caption);
    if (t.hasFont) {
        w.word(t.pointSize);
        w.string(t.faceName);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const DialogItemTemplate& item = t.items[i];
        w.word(static_cast<WORD>(item.x));
        w.word(static_cast<WORD>(item.y));
        w.word(static_cast<WORD>(item.cx));
        w.word(static_cast<WORD>(item.cy));
        w.word(item.id);
        w.dword(item.style);
        w.string(item.className);
        if (item.textIsId) {
            w.byte(0xFF);
            w.word(item.textId);
        } else {
            w.string(item.text);
        }
        // The count and the bytes are clamped together: 300 creation bytes give a count of 255 and
        // 255 bytes.
        std::size_t extra = std::min(item.creationData.size(), kMaxCount);
        w.byte(static_cast<BYTE>(extra));
        for (std::size_t b = 0; b < extra; ++b)
            w.byte(item.creationData[b]);
    }
    return w.take();
}

} // namespace platform
