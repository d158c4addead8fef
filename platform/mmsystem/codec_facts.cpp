/*
 * Passes lookups, recording and forgetting on to one process-wide store of facts, created on first
 * use; sealing a text needs no store.
 */
#include "platform/mmsystem/codec_facts.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
}

#include "platform/kernel/remembered_facts.h"

namespace platform::codecs {

namespace {

platform::RememberedFacts& codecFacts()
{
    // Headers of major versions 61 and 60 give 61, a tab, 60, so builds against different majors
    // pass different strings.
    static platform::RememberedFacts facts("codec-facts", "codec-facts 2",
        std::to_string(LIBAVCODEC_VERSION_MAJOR) + "\t" + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
    return facts;
}

} // namespace

std::string codecFactsPath()
{
    return codecFacts().path();
}

std::optional<std::string> recalledFact(const std::string& question)
{
    return codecFacts().recalled(question);
}

void rememberFact(const std::string& question, const std::string& answer, const std::vector<std::string>& libraryPaths)
{
    codecFacts().remember({ { question, answer } }, libraryPaths);
}

std::string sealedFacts(const std::string& body)
{
    // Without the qualifier the name would find this function itself and recurse endlessly.
    return platform::sealedFacts(body);
}

void forgetRecalledFacts()
{
    codecFacts().forget();
}

} // namespace platform::codecs
