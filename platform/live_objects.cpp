/*
 * Counts the live objects of the platform's subsystems into one record and turns such a record
 * into a line of text. Device contexts and drawing objects are tallied by walking the GDI tables
 * and sorting by kind; the other counts come from functions of their own subsystems. Nothing is
 * kept between calls, so two records can be compared directly. A record describes a single moment
 * only if nothing is made or deleted while it is being filled.
 */
#include "platform/live_objects.h"

#include "platform/mmsystem/acm.h"
#include "platform/kernel/file.h"
#include "platform/gdi/internal.h"
#include "platform/kernel/global_memory.h"
#include "platform/mmsystem/mmio.h"
#include "platform/kernel/module.h"
#include "platform/print/printer.h"
#include "platform/mmsystem/vcm.h"
#include "platform/user/menu.h"
#include "platform/user/window_testing.h"

#include <utility>

namespace platform {

LiveObjects liveObjects()
{
    LiveObjects live;
    live.windows = liveWindowCount();
    // Counted from the GDI's own tables, so that nothing made or deleted
    // there can slip past a counter.
    const detail::GdiHeap& heap = detail::gdiHeap();
    // A new context kind needs its own case and field, or its contexts go uncounted.
    for (const auto& [handle, dc] : heap.contexts) {
        switch (dc.kind) {
        case detail::DcKind::Display:
            ++live.displayDcs;
            break;
        case detail::DcKind::Bitmap:
            ++live.bitmapDcs;
            break;
        case detail::DcKind::Recording:
            ++live.recordingDcs;
            break;
        case detail::DcKind::Surface:
            ++live.surfaceDcs;
            break;
        }
    }
    for (const auto& [handle, object] : heap.objects) {
        // Skipped before the kind is looked at, so a permanent pen does not raise the pen count.
        if (object.permanent)
            continue;
        switch (object.kind) {
        case detail::GdiObjectKind::Pen:
            ++live.pens;
            break;
        case detail::GdiObjectKind::Brush:
            ++live.brushes;
            break;
        case detail::GdiObjectKind::Font:
            ++live.fonts;
            break;
        case detail::GdiObjectKind::Region:
            ++live.regions;
            break;
        }
    }
    live.printerJobs = livePrinterJobCount();
    live.globalBlocks = liveGlobalBlockCount();
    live.files = openFileCount();
    live.mmio = openMmioCount();
    live.modules = loadedModuleCount();
    live.compressors = openCompressorCount();
    live.acmStreams = openAcmStreamCount();
    live.menus = menuCount();
    live.acceleratorTables = acceleratorTableCount();
    return live;
}

std::string toString(const LiveObjects& o)
{
    // Names and fields are paired by hand. A field added to LiveObjects takes part in its
    // comparison at once, but shows in the text only when it is listed here too.
    const std::pair<const char*, std::size_t> counts[] = {
        { "windows", o.windows },
        { "displayDcs", o.displayDcs },
        { "bitmapDcs", o.bitmapDcs },
        { "recordingDcs", o.recordingDcs },
        { "surfaceDcs", o.surfaceDcs },
        { "printerJobs", o.printerJobs },
        { "pens", o.pens },
        { "brushes", o.brushes },
        { "fonts", o.fonts },
        { "regions", o.regions },
        { "globalBlocks", o.globalBlocks },
        { "files", o.files },
        { "mmio", o.mmio },
        { "modules", o.modules },
        { "compressors", o.compressors },
        { "acmStreams", o.acmStreams },
        { "menus", o.menus },
        { "acceleratorTables", o.acceleratorTables },
    };
    std::string text;
    for (const auto& [name, count] : counts) {
        // The space goes before each entry but the first, so the line has none at its end.
        if (!text.empty())
            text += ' ';
        text += name;
        text += '=';
        text += std::to_string(count);
    }
    return text;
}

} // namespace platform
