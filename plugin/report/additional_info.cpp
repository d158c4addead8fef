#include "plugin/movie/index_stats.h"
#include "plugin/report/report_sections.h"

void AppendAdditionalInformation(TextHandle* text, MovieRef movieRef, Handle chunkTable, std::int32_t chunkCount)
{
    std::int32_t cursor = 0;
    std::int32_t size = 0;
    std::int32_t offset = 0;
    bool headingWritten = false;
    // The host advances the cursor on every find; the cap only guards against a
    // table that would not let the walk end.
    for (std::int32_t found = 0; found <= chunkCount; ++found) {
        if (!HostFindNextChunk(chunkTable, chunkCount, 0, mmioFOURCC('I', 'N', 'F', 'O'), &cursor, &size, &offset))
            break;
        Handle data = ReadChunkData(movieRef, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size));
        if (!data)
            continue;
        if (!headingWritten) {
            AppendIndexedString(text, IDS_LINE_END);
            AppendIndexedString(text, IDS_ADDITIONAL_INFORMATION);
            headingWritten = true;
        }
        AppendBytes(text, data, size);
        HostDisposeHandle(data);
        AppendIndexedString(text, IDS_LINE_END);
    }
}
