#include "platform/gdi/font.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

struct FontFile {
    // One face measures; cairo gets a face of its own, since it sets the size
    // of the face it draws with as it pleases.
    FT_Face measured = nullptr;
    FT_Face drawn = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int averageWidth = 0;
    int lineGap = 0;
    int boxWidth = 0;
    int sizeSet = 0; // the pixel size `measured` has now
};

namespace {

FT_Library library()
{
    static FT_Library shared = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return shared;
}

std::unique_ptr<FontFile> loadFontFile(const char* path)
{
    FT_Library lib = library();
    if (!lib)
        return nullptr;
    auto file = std::make_unique<FontFile>();
    if (FT_New_Face(lib, path, 0, &file->measured) != 0)
        return nullptr;
    if (FT_New_Face(lib, path, 0, &file->drawn) != 0) {
        FT_Done_Face(file->measured);
        return nullptr;
    }
    FT_Face face = file->measured;
    file->unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    file->winAscent = face->ascender;
    file->winDescent = -face->descender;
    file->lineGap = std::max(0, face->height - (face->ascender - face->descender));
    file->boxWidth = static_cast<int>(face->bbox.xMax - face->bbox.xMin);
    file->averageWidth = file->unitsPerEm / 2;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        // The sizes the real system took a TrueType font's cell from.
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            file->winAscent = os2->usWinAscent;
            file->winDescent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0)
            file->averageWidth = os2->xAvgCharWidth;
    }
    if (file->winAscent + file->winDescent <= 0) {
        file->winAscent = file->unitsPerEm * 4 / 5;
        file->winDescent = file->unitsPerEm / 5;
    }
    file->cairoFace = cairo_ft_font_face_create_for_ft_face(file->drawn, 0);
    return file;
}

FontFile* fontFile(bool bold)
{
    // Kept for the life of the process: every realised font points into them.
    static std::unique_ptr<FontFile> regular = loadFontFile(fontFilePath(false).c_str());
    static std::unique_ptr<FontFile> boldFile = loadFontFile(fontFilePath(true).c_str());
    return bold ? boldFile.get() : regular.get();
}

int scaled(int units, int emPixels, int unitsPerEm)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * emPixels / unitsPerEm));
}

FontMetrics measure(const FontFile* file, int em, bool bold)
{
    FontMetrics m;
    m.weight = bold ? FW_BOLD : FW_NORMAL;
    if (!file) {
        m.ascent = em - em / 5;
        m.descent = em / 5;
        m.height = m.ascent + m.descent;
        m.aveCharWidth = std::max(1, em / 2);
        m.maxCharWidth = em;
        return m;
    }
    m.ascent = scaled(file->winAscent, em, file->unitsPerEm);
    m.descent = scaled(file->winDescent, em, file->unitsPerEm);
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - em);
    m.externalLeading = scaled(file->lineGap, em, file->unitsPerEm);
    m.aveCharWidth = std::max(1, scaled(file->averageWidth, em, file->unitsPerEm));
    m.maxCharWidth = std::max(1, scaled(file->boxWidth, em, file->unitsPerEm));
    return m;
}

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined stand
// for the C1 controls of the same number, as the conversion tables had them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178,
};

// The length of the UTF-8 sequence at `i` and its character; 0 when it is not
// one (overlong forms, surrogates and values past U+10FFFF are not).
std::size_t utf8Sequence(const unsigned char* s, std::size_t length, std::size_t i, char32_t* code)
{
    unsigned char lead = s[i];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    std::size_t count = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (length - i < count)
        return 0;
    for (std::size_t k = 1; k < count; ++k) {
        unsigned char next = s[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return count;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string fontFilePath(bool bold)
{
    std::string path = bold ? kBoldFontPath : kRegularFontPath;
    const char* folder = std::getenv("MA_FONT_DIR");
    if (!folder || !*folder)
        return path;
    return std::string(folder) + path.substr(path.find_last_of('/'));
}

std::string fontFilesProblem()
{
    for (bool bold : { false, true }) {
        if (fontFile(bold))
            continue;
        std::string path = fontFilePath(bold);
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string why = fd < 0 ? std::strerror(errno) : "not a font file FreeType can read";
        if (fd >= 0)
            ::close(fd);
        return path + ": cannot read the font file: " + why;
    }
    return {};
}

RealizedFont::RealizedFont(FontFile* file, int emPixels, bool bold)
    : file_(file)
    , emPixels_(emPixels)
    , bold_(bold)
    , metrics_(measure(file, emPixels, bold))
{
}

RealizedFont::Glyph RealizedFont::glyph(char32_t character) const
{
    if (auto it = glyphs_.find(character); it != glyphs_.end())
        return it->second;
    Glyph g;
    if (!file_) {
        g.advance = metrics_.aveCharWidth;
    } else {
        FT_Face face = file_->measured;
        if (file_->sizeSet != emPixels_ && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels_)) == 0)
            file_->sizeSet = emPixels_;
        g.index = FT_Get_Char_Index(face, character);
        // The hinted advance, rounded to whole pixels as the rasteriser of the
        // real system placed characters.
        if (file_->sizeSet == emPixels_ && FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT) == 0)
            g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        else
            g.advance = metrics_.aveCharWidth;
    }
    // A text's characters are few; still, a hostile text could name every code
    // point once, so the cache has a bound.
    constexpr std::size_t kMaxCachedGlyphs = 4096;
    if (glyphs_.size() < kMaxCachedGlyphs)
        glyphs_.emplace(character, g);
    return g;
}

cairo_font_face_t* RealizedFont::cairoFace() const
{
    return file_ ? file_->cairoFace : nullptr;
}

std::shared_ptr<const RealizedFont> realizeFont(const LOGFONT& font, double pixelsPerUnit)
{
    bool bold = font.lfWeight >= kFirstBoldWeight;
    FontFile* file = fontFile(bold);
    double scale = std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0 ? pixelsPerUnit : 1.0;
    int height = font.lfHeight == 0 ? 16 : font.lfHeight;
    double em = 0;
    if (height < 0) {
        em = -static_cast<double>(height) * scale;
    } else {
        double cell = height * scale;
        int ascent = file ? file->winAscent : 4;
        int descent = file ? file->winDescent : 1;
        int unitsPerEm = file ? file->unitsPerEm : 5;
        em = cell * unitsPerEm / (ascent + descent);
    }
    int pixels = static_cast<int>(std::clamp(std::lround(em), 1L, static_cast<long>(kMaxFontPixels)));

    static std::map<std::pair<bool, int>, std::shared_ptr<const RealizedFont>> cache;
    auto key = std::make_pair(bold, pixels);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto made = std::make_shared<const RealizedFont>(file, pixels, bold);
    cache.emplace(key, made);
    return made;
}

std::vector<TextCharacter> decodeText(const char* text, std::size_t length)
{
    std::vector<TextCharacter> characters;
    if (!text || length == 0)
        return characters;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    bool utf8 = true;
    for (std::size_t i = 0; i < length;) {
        char32_t code = 0;
        std::size_t n = utf8Sequence(bytes, length, i, &code);
        if (n == 0) {
            utf8 = false;
            break;
        }
        characters.push_back({ code, i });
        i += n;
    }
    if (utf8)
        return characters;
    characters.clear();
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char b = bytes[i];
        char32_t code = b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b;
        characters.push_back({ code, i });
    }
    return characters;
}

std::string textAsUtf8(const char* text, std::size_t length)
{
    std::string out;
    for (const TextCharacter& c : decodeText(text, length))
        appendUtf8(out, c.code);
    return out;
}

} // namespace platform
