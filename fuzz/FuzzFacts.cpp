// FuzzFacts.cpp - fuzz target: the facts query over arbitrary drawing file contents equals what
// the seven exports answer one by one, its reason agrees with its answers, and the same bytes
// from memory and from a reader give the same facts; any difference aborts with the list.
// Linux only: the input goes through temporary files of the process, removed when it ends.
#include "PtIOLite.h"

#include "fixture/FactsAgreement.h"
#include "fuzz/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// An input of even size goes under the drawing extension, one of odd size under another, so that
// the answers that depend on the extension are held to the exports both ways.
const PtIOLite::WideString& WriteInput(const std::uint8_t* data, std::size_t size) {
    static const PtIOLite::Fuzz::InputFile drawing(".qdr");
    static const PtIOLite::Fuzz::InputFile other(".dat");
    return (size % 2 == 0 ? drawing : other).write(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PtIOLite::WideString& path = WriteInput(data, size);

    PtIOLite::QdrFileFacts facts;
    PtIOLite::GetQdrFileFacts(path.c_str(), facts);
    const std::string differences =
        PtIOLite::Fixture::FactsDisagreement(path, facts,
                                             PtIOLite::Fixture::CandidatePropertyIds(data, size)) +
        PtIOLite::Fixture::ReasonDisagreement(facts, size) +
        PtIOLite::Fixture::SourcesDisagreement(path, data, size, facts);
    if (!differences.empty()) {
        std::fprintf(stderr, "facts differ from the exports:\n%s", differences.c_str());
        std::abort();
    }
    return 0;
}
