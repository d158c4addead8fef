/*
 * Runs the check over the movie that an analysis window holds and writes its findings as text
 * lines or as JSON. checkWindowMovie fills the facts record kept by the plug-in's instance, and
 * the two writers walk a finding list by index without changing it, so the check has to run before
 * they have anything to show.
 */
#include "app/check_output.h"

#include "app/messages.h"
#include "host/zelminfo.h"
#include "plugin/module/instance.h"

#include <cstdio>

// Goes from the window to its record, to the plug-in's instance and to the movie; a null on the
// way is carried along to the single test below.
const MovieFacts* checkWindowMovie(HWND window)
{
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    MovieRecord* movie = instance ? InstanceOf(instance)->movieRecord : nullptr;
    MovieFacts* facts = instance ? InstanceOf(instance)->facts : nullptr;
    if (!movie || !facts)
        return nullptr;
    // The findings go into the instance's own record, so the pointer returned is for use while the
    // window is open.
    CheckMovieFacts(facts, InstanceOf(instance)->movie, movie);
    return facts;
}

std::string findingsText(const std::string& path, const FindingList& findings)
{
    // Line ends are made visible too, so that a movie's name cannot split a finding's line.
    const std::string subject = visibleControls(path);
    std::string text;
    for (std::int32_t i = 0; i < findings.count; ++i) {
        const Finding* finding = FindingAt(&findings, i);
        char where[80];
        // A negative time means that none applies, and then the offset stands alone.
        if (finding->time >= 0)
            std::snprintf(where, sizeof where, "offset 0x%llX (second %.1f)",
                          static_cast<unsigned long long>(finding->offset), finding->time);
        else
            std::snprintf(where, sizeof where, "offset 0x%llX", static_cast<unsigned long long>(finding->offset));
        text += subject + ": " + FindingSeverityName(finding->severity) + ": " + where + ": "
            + visibleControls(finding->text) + " [" + FindingCodeName(finding->code) + "]\n";
    }
    // Gives "1 error" but "0 errors" and "2 errors".
    const auto count = [&](std::int16_t severity, const char* one) {
        const std::int32_t n = CountFindings(&findings, severity);
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    text += subject + ": " + count(kSeverityError, "error") + ", " + count(kSeverityWarning, "warning") + ", "
        + count(kSeverityNote, "note") + "\n";
    return text;
}

nlohmann::ordered_json findingsJson(const FindingList& findings)
{
    using json = nlohmann::ordered_json;
    json list = json::array();
    for (std::int32_t i = 0; i < findings.count; ++i) {
        const Finding* finding = FindingAt(&findings, i);
        // The message goes in as it is, unlike in findingsText: JSON escapes control characters
        // itself.
        list.push_back({
            { "code", FindingCodeName(finding->code) },
            { "severity", FindingSeverityName(finding->severity) },
            { "offset", finding->offset },
            { "stream", finding->stream == kNoStream ? json(nullptr) : json(finding->stream) },
            { "time", finding->time < 0 ? json(nullptr) : json(finding->time) },
            { "message", finding->text },
        });
    }
    return list;
}
