// Fonts as the GDI realises them: every LOGFONT becomes DejaVu Sans, or
// DejaVu Sans Mono when it asks for a fixed pitch, the regular or the bold
// file chosen by path by its weight, at the pixel size its height asks for on
// the device. The files are read with FreeType and drawn through cairo's
// FreeType font face, so what is measured is what is drawn and nothing
// depends on the machine's font configuration.
//
// What FreeType gave for the four files is remembered in the user's cache
// folder (platform/kernel/remembered_facts, "font-facts"): each file's cell
// and widths, and at each pixel size every code-page character's glyph and
// hinted advance. A font that nobody sees drawn (Fallback::Unsought) measures
// from those, so a run whose screen is not watched lays its windows out
// exactly as before without loading FreeType or reading a font file; FreeType
// is loaded the moment a glyph is drawn or a character outside the code page
// is measured.
//
// A character the chosen file has no glyph for is taken, where the machine
// has one, from a fallback face (CJK and other scripts DejaVu lacks): the
// first of a few well-known font files found (kFallbackFontPaths), read only
// when such a character first comes. Its glyph keeps the font's cell and
// baseline and brings its own advance; without any of those files the
// character is the chosen file's missing-glyph box, as before.
//
// Texts are bytes in the system's code page, decoded by
// platform/kernel/code_page.h.
#pragma once

#include "platform/gdi/backend.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/code_page.h"

#include <cairo.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kFixedFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr const char* kFixedBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
inline constexpr const char* kRealizedFaceName = "DejaVu Sans";
// The font files drawn with: those above, or the files of the same names in
// the folder that the environment variable MA_FONT_DIR names.
std::string fontFilePath(const char* standardPath);
// Empty when every font file could be read; else "PATH: cannot read the font
// file: why" for the first that could not, so that a front end can refuse to
// draw instead of drawing pictures without text.
std::string fontFilesProblem();
// The fallback faces, in the order tried (under MA_FONT_DIR as above):
// Debian's fonts-droid-fallback, fonts-noto-cjk, fonts-wqy-microhei and
// fonts-wqy-zenhei.
inline constexpr const char* kFallbackFontPaths[] = {
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
};
// Weights from this one up take the bold file.
inline constexpr int kFirstBoldWeight = 600;
// A pixel size larger than this is drawn at this size.
inline constexpr int kMaxFontPixels = 2048;

// A font's measures in device pixels, as GetTextMetrics gives them.
struct FontMetrics {
    int height = 0; // ascent + descent: the cell
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0; // height - em size
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 0;
    bool fixedPitch = false; // every character as wide as the others
};

struct FontFile;

// Whether a font looks in the fallback face for the characters its file
// lacks. A context that draws nothing for anyone to see does not: a run that
// only reports never reads the fallback file.
enum class Fallback { Sought, Unsought };

class RealizedFont {
public:
    struct Glyph {
        unsigned index = 0;
        int advance = 0;
        GlyphFace face = GlyphFace::Chosen;
    };

    // `file` null: the font file could not be read; such a font measures every
    // character as half its size wide and draws nothing.
    RealizedFont(FontFile* file, int emPixels, bool bold, Fallback fallback);

    int emPixels() const { return emPixels_; }
    bool bold() const { return bold_; }
    bool drawable() const { return file_ != nullptr; }
    const FontMetrics& metrics() const { return metrics_; }
    // The glyph of a character and its hinted advance in whole pixels: the
    // chosen file's, else the fallback face's, else the chosen file's
    // missing-glyph box.
    Glyph glyph(char32_t character) const;
    // Null when that face cannot be drawn with.
    cairo_font_face_t* cairoFace(GlyphFace face) const;

private:
    // The glyph as FreeType gives it.
    Glyph lookUp(char32_t character) const;
    // Puts every code-page character's glyph in the cache, remembered or learnt.
    void knowCodePage() const;
    void keep(char32_t character, const Glyph& g) const;

    FontFile* file_;
    int emPixels_;
    bool bold_;
    Fallback fallback_;
    FontMetrics metrics_;
    mutable std::map<char32_t, Glyph> glyphs_;
    // The glyphs of the first 256 characters (most of any text) are looked
    // up by number, since every text measured goes through here character
    // by character.
    mutable std::array<Glyph, 256> low_ {};
    mutable std::bitset<256> lowKnown_;
    mutable bool codePageKnown_ = false;
};

// The font for a LOGFONT on a device whose pixels per logical unit (along y)
// are `pixelsPerUnit`: a negative height is the character (em) height, a
// positive one the cell height, 0 a cell of 16 units as the system font has.
std::shared_ptr<const RealizedFont> realizeFont(const LOGFONT& font, double pixelsPerUnit,
    Fallback fallback = Fallback::Sought);

// Test seam: drops the realised fonts and the measures read from the cache
// folder, so that the next font realised reads the file again.
void forgetRealizedFonts();

} // namespace platform
