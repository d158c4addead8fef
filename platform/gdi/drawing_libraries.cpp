// The drawing libraries, loaded when something is first drawn (cairo) or
// measured (FreeType) rather than with the program: the two bring two dozen
// shared libraries (pixman, fontconfig, X11, xcb, libpng...) whose loading
// would be most of a text report's time. libplatform.so does not link them;
// each function of theirs the system calls is defined here, looks the real
// one up on its first call and calls it. A function used anywhere in the
// system that is missing here fails the build of libplatform.so (it links with
// --no-undefined), and these definitions are kept inside it (platform.map), so
// the libraries' own calls and other programs' never come through here.
//
// Where the libraries cannot be loaded, the program ends as the loader would
// have ended it had they been linked.

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/gdi/drawing_libraries.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

enum class DrawingLibrary { Cairo, FreeType };

void* openLibrary(const char* name)
{
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

// Each library is loaded on the first call of one of its functions: a run that
// measures text but draws none loads FreeType alone. cairo links the same
// FreeType, so the faces made here are ones it can draw with.
void* libraryHandle(DrawingLibrary library)
{
    void* handle = nullptr;
    if (library == DrawingLibrary::Cairo) {
        static void* const cairo = openLibrary("libcairo.so.2");
        handle = cairo;
    } else {
        static void* const freeType = openLibrary("libfreetype.so.6");
        handle = freeType;
    }
    if (!handle) {
        std::fprintf(stderr, "cannot load the drawing libraries: %s\n", dlerror());
        std::fflush(stderr);
        _exit(127);
    }
    return handle;
}

template <typename Function>
Function* realFunction(DrawingLibrary library, const char* name)
{
    void* found = dlsym(libraryHandle(library), name);
    if (!found) {
        std::fprintf(stderr, "cannot load the drawing libraries: %s\n", dlerror());
        std::fflush(stderr);
        _exit(127);
    }
    return reinterpret_cast<Function*>(found);
}

} // namespace

std::string platform::freeTypeLibraryPath()
{
    link_map* map = nullptr;
    if (dlinfo(libraryHandle(DrawingLibrary::FreeType), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}

// library, result, name, parameters, arguments
#define MA_DRAWING_FUNCTIONS(X) \
    X(FreeType, FT_Error, FT_Done_Face, (FT_Face face), (face)) \
    X(FreeType, FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong charcode), (face, charcode)) \
    X(FreeType, void*, FT_Get_Sfnt_Table, (FT_Face face, FT_Sfnt_Tag tag), (face, tag)) \
    X(FreeType, FT_Error, FT_Init_FreeType, (FT_Library* alibrary), (alibrary)) \
    X(FreeType, FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags), (face, glyph_index, load_flags)) \
    X(FreeType, FT_Error, FT_New_Face, (FT_Library library, const char* filepathname, FT_Long face_index, FT_Face* aface), (library, filepathname, face_index, aface)) \
    X(FreeType, FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt pixel_width, FT_UInt pixel_height), (face, pixel_width, pixel_height)) \
    X(Cairo, void, cairo_clip, (cairo_t* cr), (cr)) \
    X(Cairo, cairo_t*, cairo_create, (cairo_surface_t* target), (target)) \
    X(Cairo, void, cairo_destroy, (cairo_t* cr), (cr)) \
    X(Cairo, void, cairo_fill, (cairo_t* cr), (cr)) \
    X(Cairo, cairo_font_options_t*, cairo_font_options_create, (), ()) \
    X(Cairo, void, cairo_font_options_destroy, (cairo_font_options_t* options), (options)) \
    X(Cairo, void, cairo_font_options_set_antialias, (cairo_font_options_t* options, cairo_antialias_t antialias), (options, antialias)) \
    X(Cairo, void, cairo_font_options_set_hint_metrics, (cairo_font_options_t* options, cairo_hint_metrics_t hint_metrics), (options, hint_metrics)) \
    X(Cairo, void, cairo_font_options_set_hint_style, (cairo_font_options_t* options, cairo_hint_style_t hint_style), (options, hint_style)) \
    X(Cairo, cairo_font_face_t*, cairo_ft_font_face_create_for_ft_face, (FT_Face face, int load_flags), (face, load_flags)) \
    X(Cairo, cairo_surface_t*, cairo_image_surface_create, (cairo_format_t format, int width, int height), (format, width, height)) \
    X(Cairo, unsigned char*, cairo_image_surface_get_data, (cairo_surface_t* surface), (surface)) \
    X(Cairo, cairo_format_t, cairo_image_surface_get_format, (cairo_surface_t* surface), (surface)) \
    X(Cairo, int, cairo_image_surface_get_height, (cairo_surface_t* surface), (surface)) \
    X(Cairo, int, cairo_image_surface_get_stride, (cairo_surface_t* surface), (surface)) \
    X(Cairo, int, cairo_image_surface_get_width, (cairo_surface_t* surface), (surface)) \
    X(Cairo, cairo_surface_t*, cairo_pdf_surface_create_for_stream, (cairo_write_func_t write_func, void* closure, double width_in_points, double height_in_points), (write_func, closure, width_in_points, height_in_points)) \
    X(Cairo, void, cairo_pdf_surface_set_metadata, (cairo_surface_t* surface, cairo_pdf_metadata_t metadata, const char* utf8), (surface, metadata, utf8)) \
    X(Cairo, void, cairo_rectangle, (cairo_t* cr, double x, double y, double width, double height), (cr, x, y, width, height)) \
    X(Cairo, void, cairo_scale, (cairo_t* cr, double sx, double sy), (cr, sx, sy)) \
    X(Cairo, void, cairo_set_antialias, (cairo_t* cr, cairo_antialias_t antialias), (cr, antialias)) \
    X(Cairo, void, cairo_set_font_face, (cairo_t* cr, cairo_font_face_t* font_face), (cr, font_face)) \
    X(Cairo, void, cairo_set_font_options, (cairo_t* cr, const cairo_font_options_t* options), (cr, options)) \
    X(Cairo, void, cairo_set_font_size, (cairo_t* cr, double size), (cr, size)) \
    X(Cairo, void, cairo_set_source_rgb, (cairo_t* cr, double red, double green, double blue), (cr, red, green, blue)) \
    X(Cairo, void, cairo_show_glyphs, (cairo_t* cr, const cairo_glyph_t* glyphs, int num_glyphs), (cr, glyphs, num_glyphs)) \
    X(Cairo, void, cairo_surface_destroy, (cairo_surface_t* surface), (surface)) \
    X(Cairo, void, cairo_surface_finish, (cairo_surface_t* surface), (surface)) \
    X(Cairo, void, cairo_surface_flush, (cairo_surface_t* surface), (surface)) \
    X(Cairo, cairo_surface_type_t, cairo_surface_get_type, (cairo_surface_t* surface), (surface)) \
    X(Cairo, void*, cairo_surface_get_user_data, (cairo_surface_t* surface, const cairo_user_data_key_t* key), (surface, key)) \
    X(Cairo, void, cairo_surface_mark_dirty, (cairo_surface_t* surface), (surface)) \
    X(Cairo, cairo_surface_t*, cairo_surface_reference, (cairo_surface_t* surface), (surface)) \
    X(Cairo, void, cairo_surface_set_device_offset, (cairo_surface_t* surface, double x_offset, double y_offset), (surface, x_offset, y_offset)) \
    X(Cairo, cairo_status_t, cairo_surface_set_user_data, (cairo_surface_t* surface, const cairo_user_data_key_t* key, void* user_data, cairo_destroy_func_t destroy), (surface, key, user_data, destroy)) \
    X(Cairo, void, cairo_surface_show_page, (cairo_surface_t* surface), (surface)) \
    X(Cairo, cairo_status_t, cairo_surface_status, (cairo_surface_t* surface), (surface)) \
    X(Cairo, cairo_status_t, cairo_surface_write_to_png_stream, (cairo_surface_t* surface, cairo_write_func_t write_func, void* closure), (surface, write_func, closure)) \
    X(Cairo, cairo_surface_t*, cairo_svg_surface_create_for_stream, (cairo_write_func_t write_func, void* closure, double width_in_points, double height_in_points), (write_func, closure, width_in_points, height_in_points))

#define MA_FORWARD(library, result, name, parameters, arguments)                                                    \
    extern "C" result name parameters                                                                          \
    {                                                                                                          \
        static const auto real = realFunction<decltype(name)>(DrawingLibrary::library, #name);                \
        return real arguments;                                                                                 \
    }
MA_DRAWING_FUNCTIONS(MA_FORWARD)
#undef MA_FORWARD
#undef MA_DRAWING_FUNCTIONS
