// Fonts as the GDI realises them: every LOGFONT becomes DejaVu Sans, or
// DejaVu Sans Mono when it asks for a fixed pitch, the regular or the bold
// file chosen by path by its weight, at the pixel size its height asks for on
// the device. The files are read with FreeType and drawn through cairo's
// FreeType font face, so what is measured is what is drawn and nothing
// depends on the machine's font configuration.
//
// Texts are bytes in the system's code page, decoded by
// platform/kernel/code_page.h.
#pragma once

#include "platform/gdi/objects.h"
#include "platform/kernel/code_page.h"

#include <cairo.h>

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

class RealizedFont {
public:
    struct Glyph {
        unsigned index = 0;
        int advance = 0;
    };

    // `file` null: the font file could not be read; such a font measures every
    // character as half its size wide and draws nothing.
    RealizedFont(FontFile* file, int emPixels, bool bold);

    int emPixels() const { return emPixels_; }
    bool bold() const { return bold_; }
    bool drawable() const { return file_ != nullptr; }
    const FontMetrics& metrics() const { return metrics_; }
    // The glyph of a character and its hinted advance in whole pixels; the
    // font's missing-glyph box for a character it does not have.
    Glyph glyph(char32_t character) const;
    cairo_font_face_t* cairoFace() const;

private:
    FontFile* file_;
    int emPixels_;
    bool bold_;
    FontMetrics metrics_;
    mutable std::map<char32_t, Glyph> glyphs_;
};

// The font for a LOGFONT on a device whose pixels per logical unit (along y)
// are `pixelsPerUnit`: a negative height is the character (em) height, a
// positive one the cell height, 0 a cell of 16 units as the system font has.
std::shared_ptr<const RealizedFont> realizeFont(const LOGFONT& font, double pixelsPerUnit);

} // namespace platform
