#include "platform/gdi/font.h"

#include "platform/gdi/drawing_libraries.h"
#include "platform/kernel/remembered_facts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

namespace platform {

struct FontFile {
    std::string path;
    // One face measures; cairo gets a face of its own, since it sets the size
    // of the face it draws with as it pleases. That one, and cairo with it,
    // comes when a text is first drawn: a run that only measures never loads
    // cairo. The measuring face is made when a glyph is first asked of
    // FreeType (measuringFace): a file whose measures were remembered may
    // never need it.
    FT_Face measured = nullptr;
    bool measuringTried = false;
    FT_Face drawn = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    bool drawingTried = false;
    int unitsPerEm = 2048;
    // This and the other measures are in font units, to be scaled by em / unitsPerEm. The descent
    // is positive downwards.
    int winAscent = 0;
    int winDescent = 0;
    int averageWidth = 0;
    int lineGap = 0;
    int boxWidth = 0;
    int sizeSet = 0; // the pixel size `measured` has now
    bool fixedPitch = false;
};

namespace {

// Set up once, on first use. A failure is remembered as null and not tried again.
FT_Library library()
{
    static FT_Library shared = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return shared;
}

// Why the font file cannot be read as one, "" when it can: opened without
// waiting, since a FIFO or a device in its place would hold the run up
// forever, and taken only when it is a regular file.
std::string fontFileRefusal(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat status {};
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular ? std::string() : "Not a regular file";
}

// The font files' measures that FreeType gave before, in the user's cache
// folder (platform/kernel/remembered_facts): so a run whose screen nobody sees
// lays its windows out exactly as before without loading FreeType or reading
// a font file. They hold while FreeType's file and the four font files are
// the same (fontEnvironment), under a build of the same FreeType version.
//   "face PATH"           the file's cell and widths (faceFacts)
//   "advances PATH PIXELS" each code-page character's glyph and hinted
//                         advance at that size, in byte order (advancesFacts)
platform::RememberedFacts& fontFacts()
{
    static platform::RememberedFacts facts("font-facts", "font-facts 1",
        std::to_string(FREETYPE_MAJOR) + "." + std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH));
    return facts;
}

// The files the remembered measures come from; empty when FreeType's own file
// is not known (nothing is remembered then).
std::vector<std::string> fontEnvironment()
{
    std::string freeType = platform::freeTypeLibraryPath();
    if (freeType.empty())
        return {};
    return { freeType, fontFilePath(kRegularFontPath), fontFilePath(kBoldFontPath), fontFilePath(kFixedFontPath),
        fontFilePath(kFixedBoldFontPath) };
}

// Remembered measures beyond this (font units or pixels) are not believed:
// FreeType's are 16-bit, and a hinted advance is within the pixel size.
constexpr int kMaxKnownMeasure = 1 << 16;

// Reads integers separated by spaces; false when the text holds anything else.
template <typename... Numbers>
bool readNumbers(std::string_view text, Numbers&... numbers)
{
    const char* at = text.data();
    const char* end = text.data() + text.size();
    auto next = [&](auto& number) {
        while (at < end && *at == ' ')
            ++at;
        auto [stop, error] = std::from_chars(at, end, number);
        at = stop;
        return error == std::errc();
    };
    return (next(numbers) && ...) && at == end;
}

std::string faceFacts(const FontFile& file)
{
    return std::to_string(file.unitsPerEm) + " " + std::to_string(file.winAscent) + " " + std::to_string(file.winDescent)
        + " " + std::to_string(file.lineGap) + " " + std::to_string(file.boxWidth) + " "
        + std::to_string(file.averageWidth) + " " + (file.fixedPitch ? "1" : "0");
}

std::unique_ptr<FontFile> recalledFontFile(const char* path)
{
    std::optional<std::string> known = fontFacts().recalled(std::string("face ") + path);
    if (!known)
        return nullptr;
    auto file = std::make_unique<FontFile>();
    file->path = path;
    int fixed = 0;
    if (!readNumbers(*known, file->unitsPerEm, file->winAscent, file->winDescent, file->lineGap, file->boxWidth,
            file->averageWidth, fixed))
        return nullptr;
    for (int measure : { file->unitsPerEm, file->winAscent, file->winDescent, file->lineGap, file->boxWidth, file->averageWidth })
        if (std::abs(measure) > kMaxKnownMeasure)
            return nullptr;
    if (file->unitsPerEm <= 0 || file->winAscent + file->winDescent <= 0)
        return nullptr;
    file->fixedPitch = fixed != 0;
    return file;
}

// The face FreeType measures glyphs with, made on first use; null when the
// file can no longer be read.
FT_Face measuringFace(FontFile& file)
{
    if (!file.measuringTried) {
        file.measuringTried = true;
        FT_Library lib = library();
        if (lib && fontFileRefusal(file.path.c_str()).empty() && FT_New_Face(lib, file.path.c_str(), 0, &file.measured) != 0)
            file.measured = nullptr;
    }
    return file.measured;
}

// Whether a file's measures are remembered: those of the four files the
// remembered facts are kept for, not the fallback faces'.
enum class Measures { Remembered, Asked };

std::unique_ptr<FontFile> loadFontFile(const char* path, Measures measures = Measures::Remembered)
{
    if (measures == Measures::Remembered)
        if (auto recalled = recalledFontFile(path))
            return recalled;
    FT_Library lib = library();
    if (!lib || !fontFileRefusal(path).empty())
        return nullptr;
    auto file = std::make_unique<FontFile>();
    file->path = path;
    file->measuringTried = true;
    if (FT_New_Face(lib, path, 0, &file->measured) != 0)
        return nullptr;
    FT_Face face = file->measured;
    file->unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    file->winAscent = face->ascender;
    file->winDescent = -face->descender;
    file->lineGap = std::max(0, face->height - (face->ascender - face->descender));
    file->boxWidth = static_cast<int>(face->bbox.xMax - face->bbox.xMin);
    file->averageWidth = file->unitsPerEm / 2;
    file->fixedPitch = FT_IS_FIXED_WIDTH(face);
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
    if (measures == Measures::Remembered)
        fontFacts().remember({ { std::string("face ") + path, faceFacts(*file) } }, fontEnvironment());
    return file;
}

// The face cairo draws with, made on first use; null when the file can no
// longer be read.
cairo_font_face_t* drawingFace(FontFile& file)
{
    if (!file.drawingTried) {
        file.drawingTried = true;
        if (fontFileRefusal(file.path.c_str()).empty() && FT_New_Face(library(), file.path.c_str(), 0, &file.drawn) == 0)
            file.cairoFace = cairo_ft_font_face_create_for_ft_face(file.drawn, 0);
    }
    return file.cairoFace;
}

enum class Pitch { Variable, Fixed };

FontFile* fontFile(bool bold, Pitch pitch)
{
    // Each file is read when a font first needs it, and kept for the life of
    // the process: every realised font points into them.
    if (pitch == Pitch::Variable) {
        if (bold) {
            static std::unique_ptr<FontFile> boldFile = loadFontFile(fontFilePath(kBoldFontPath).c_str());
            return boldFile.get();
        }
        static std::unique_ptr<FontFile> regular = loadFontFile(fontFilePath(kRegularFontPath).c_str());
        return regular.get();
    }
    if (bold) {
        static std::unique_ptr<FontFile> fixedBold = loadFontFile(fontFilePath(kFixedBoldFontPath).c_str());
        return fixedBold.get();
    }
    static std::unique_ptr<FontFile> fixed = loadFontFile(fontFilePath(kFixedFontPath).c_str());
    return fixed.get();
}

// The face for the characters the chosen files lack: the first fallback file
// that can be read, looked for when such a character first comes.
FontFile* fallbackFile()
{
    static std::unique_ptr<FontFile> fallback = [] {
        for (const char* path : kFallbackFontPaths)
            if (auto file = loadFontFile(fontFilePath(path).c_str(), Measures::Asked))
                return file;
        return std::unique_ptr<FontFile>();
    }();
    return fallback.get();
}

// The hinted advance of a glyph in whole pixels, rounded as the rasteriser of
// the real system placed characters; `otherwise` when it cannot be loaded.
int hintedAdvance(FontFile& file, int emPixels, unsigned index, int otherwise)
{
    FT_Face face = measuringFace(file);
    if (!face)
        return otherwise;
    if (file.sizeSet != emPixels && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) == 0)
        file.sizeSet = emPixels;
    if (file.sizeSet == emPixels && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0)
        return static_cast<int>((face->glyph->advance.x + 32) >> 6);
    return otherwise;
}

// For example, 1854 units at 16 pixels and 2048 units to the em are 14.48, so 14 pixels.
int scaled(int units, int emPixels, int unitsPerEm)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * emPixels / unitsPerEm));
}

FontMetrics measure(const FontFile* file, int em, bool bold)
{
    FontMetrics m;
    m.weight = bold ? FW_BOLD : FW_NORMAL;
    // Without a file the cell is exactly the em: 16 pixels split into an ascent of 13 and a
    // descent of 3.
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
    // The part of the cell beyond the em size, and 0 when the cell is smaller.
    m.internalLeading = std::max(0, m.height - em);
    m.externalLeading = scaled(file->lineGap, em, file->unitsPerEm);
    m.aveCharWidth = std::max(1, scaled(file->averageWidth, em, file->unitsPerEm));
    m.maxCharWidth = std::max(1, scaled(file->boxWidth, em, file->unitsPerEm));
    m.fixedPitch = file->fixedPitch;
    return m;
}

} // namespace

std::string fontFilePath(const char* standardPath)
{
    std::string path = standardPath;
    const char* folder = std::getenv("MA_FONT_DIR");
    if (!folder || !*folder)
        return path;
    // The cut keeps the slash, so the folder needs none at its end. standardPath must contain one,
    // or substr throws.
    return std::string(folder) + path.substr(path.find_last_of('/'));
}

std::string fontFilesProblem()
{
    struct Face {
        const char* path;
        bool bold;
        Pitch pitch;
    };
    const Face faces[] = {
        { kRegularFontPath, false, Pitch::Variable },
        { kBoldFontPath, true, Pitch::Variable },
        { kFixedFontPath, false, Pitch::Fixed },
        { kFixedBoldFontPath, true, Pitch::Fixed },
    };
    for (const Face& face : faces) {
        if (fontFile(face.bold, face.pitch))
            continue;
        std::string path = fontFilePath(face.path);
        std::string why = fontFileRefusal(path.c_str());
        return path + ": cannot read the font file: " + (why.empty() ? "not a font file FreeType can read" : why);
    }
    return {};
}

RealizedFont::RealizedFont(FontFile* file, int emPixels, bool bold, Fallback fallback)
    : file_(file)
    , emPixels_(emPixels)
    , bold_(bold)
    , fallback_(fallback)
    , metrics_(measure(file, emPixels, bold))
{
}

namespace {

// The glyph of each code-page character, in byte order: `index:advance ...`.
std::string advancesFacts(const std::array<RealizedFont::Glyph, 256>& glyphs)
{
    std::string text;
    for (const RealizedFont::Glyph& g : glyphs) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(g.index) + ":" + std::to_string(g.advance);
    }
    return text;
}

std::optional<std::array<RealizedFont::Glyph, 256>> readAdvances(std::string_view text)
{
    std::array<RealizedFont::Glyph, 256> glyphs;
    std::size_t at = 0;
    for (RealizedFont::Glyph& g : glyphs) {
        if (at > text.size())
            return std::nullopt;
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string_view entry = text.substr(at, end - at);
        std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos || !readNumbers(entry.substr(0, colon), g.index)
            || !readNumbers(entry.substr(colon + 1), g.advance) || g.advance < 0 || g.advance > kMaxKnownMeasure)
            return std::nullopt;
        at = end + 1;
    }
    if (at != text.size() + 1)
        return std::nullopt;
    return glyphs;
}

} // namespace

void RealizedFont::knowCodePage() const
{
    codePageKnown_ = true;
    const std::string question = "advances " + file_->path + " " + std::to_string(emPixels_);
    std::optional<std::array<Glyph, 256>> glyphs;
    if (std::optional<std::string> known = fontFacts().recalled(question))
        glyphs = readAdvances(*known);
    if (!glyphs) {
        glyphs.emplace();
        for (unsigned byte = 0; byte < glyphs->size(); ++byte)
            (*glyphs)[byte] = lookUp(codePageCharacter(static_cast<unsigned char>(byte)));
        // What a file that could not be read measures is not remembered.
        if (measuringFace(*file_))
            fontFacts().remember({ { question, advancesFacts(*glyphs) } }, fontEnvironment());
    }
    for (unsigned byte = 0; byte < glyphs->size(); ++byte)
        keep(codePageCharacter(static_cast<unsigned char>(byte)), (*glyphs)[byte]);
}

RealizedFont::Glyph RealizedFont::glyph(char32_t character) const
{
    // A font nobody sees drawn measures the code page's characters with the
    // advances remembered from an earlier run, or learnt now for the next.
    if (!codePageKnown_ && file_ && fallback_ == Fallback::Unsought)
        knowCodePage();
    if (character < low_.size() && lowKnown_[character])
        return low_[character];
    if (auto it = glyphs_.find(character); it != glyphs_.end())
        return it->second;
    Glyph g = lookUp(character);
    keep(character, g);
    return g;
}

void RealizedFont::keep(char32_t character, const Glyph& g) const
{
    if (character < low_.size()) {
        low_[character] = g;
        lowKnown_.set(character);
        return;
    }
    // A text's characters are few; still, a hostile text could name every code
    // point once, so the cache has a bound.
    constexpr std::size_t kMaxCachedGlyphs = 4096;
    if (glyphs_.size() < kMaxCachedGlyphs)
        glyphs_.emplace(character, g);
}

RealizedFont::Glyph RealizedFont::lookUp(char32_t character) const
{
    Glyph g;
    FT_Face face = file_ ? measuringFace(*file_) : nullptr;
    if (!face) {
        g.advance = metrics_.aveCharWidth;
    } else {
        g.index = FT_Get_Char_Index(face, character);
        FontFile* from = file_;
        // DejaVu has every character below U+0080 that has a glyph at all.
        if (g.index == 0 && character >= 0x80 && fallback_ == Fallback::Sought) {
            if (FontFile* fallback = fallbackFile(); fallback && measuringFace(*fallback)) {
                if (unsigned index = FT_Get_Char_Index(fallback->measured, character); index != 0) {
                    g.index = index;
                    g.face = GlyphFace::Fallback;
                    from = fallback;
                }
            }
        }
        g.advance = hintedAdvance(*from, emPixels_, g.index, metrics_.aveCharWidth);
    }
    return g;
}

cairo_font_face_t* RealizedFont::cairoFace(GlyphFace face) const
{
    if (!file_)
        return nullptr;
    if (face == GlyphFace::Chosen)
        return drawingFace(*file_);
    FontFile* fallback = fallbackFile();
    return fallback ? drawingFace(*fallback) : nullptr;
}

namespace {

std::map<std::tuple<bool, Pitch, int, Fallback>, std::shared_ptr<const RealizedFont>>& realizedFonts()
{
    static std::map<std::tuple<bool, Pitch, int, Fallback>, std::shared_ptr<const RealizedFont>> fonts;
    return fonts;
}

// The font asked for last, and what it was asked with.
struct Asked {
    LONG height = 0;
    LONG weight = 0;
    BYTE pitchAndFamily = 0;
    double pixelsPerUnit = 0;
    Fallback fallback = Fallback::Sought;
    std::shared_ptr<const RealizedFont> font;
};

Asked& lastAsked()
{
    static Asked last;
    return last;
}

std::shared_ptr<const RealizedFont> realizedFont(const LOGFONT& font, double pixelsPerUnit, Fallback fallback)
{
    bool bold = font.lfWeight >= kFirstBoldWeight;
    // The pitch the font asks for, or else its family's: the modern family is
    // the fixed-pitch one.
    BYTE askedPitch = font.lfPitchAndFamily & 0x03;
    Pitch pitch = askedPitch == FIXED_PITCH || (askedPitch == DEFAULT_PITCH && (font.lfPitchAndFamily & 0xF0) == FF_MODERN)
        ? Pitch::Fixed
        : Pitch::Variable;
    FontFile* file = fontFile(bold, pitch);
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

    auto& cache = realizedFonts();
    auto key = std::make_tuple(bold, pitch, pixels, fallback);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto made = std::make_shared<const RealizedFont>(file, pixels, bold, fallback);
    cache.emplace(key, made);
    return made;
}

} // namespace

std::shared_ptr<const RealizedFont> realizeFont(const LOGFONT& font, double pixelsPerUnit, Fallback fallback)
{
    // Every text measured asks again, mostly for the font asked for last.
    Asked& last = lastAsked();
    if (last.font && last.height == font.lfHeight && last.weight == font.lfWeight
        && last.pitchAndFamily == font.lfPitchAndFamily && last.pixelsPerUnit == pixelsPerUnit && last.fallback == fallback)
        return last.font;
    last = { font.lfHeight, font.lfWeight, font.lfPitchAndFamily, pixelsPerUnit, fallback, realizedFont(font, pixelsPerUnit, fallback) };
    return last.font;
}

void forgetRealizedFonts()
{
    realizedFonts().clear();
    lastAsked() = {};
    fontFacts().forget();
}

} // namespace platform
