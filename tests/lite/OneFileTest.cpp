// Tests that every answer comes from one file: a drawing replaced by rename, over and over,
// between two versions that differ in every answer, while queries and facts read it.
#include "PtIOLite.h"

#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace PtIOLite {
namespace {

using namespace Fixture;

std::string Narrow(const WideString& text) {
    return std::string(text.begin(), text.end());
}

// Everything the facts say, as one comparable text.
std::string FactsAnswer(const WideString& path) {
    QdrFileFacts facts;
    GetQdrFileFacts(path.c_str(), facts);
    std::string answer = std::to_string(facts.opened) + std::to_string(facts.version) +
                         std::to_string(facts.blockRead) + std::to_string(facts.forgemont) +
                         std::to_string(facts.fileVersion) + std::to_string(facts.major) + "." +
                         std::to_string(facts.minor) + Narrow(facts.versionText) + "|" +
                         std::to_string(facts.marlin) + Narrow(facts.marlinMarker) +
                         std::to_string(facts.marlinPairWritten) + std::to_string(facts.beforeDot) +
                         "." + std::to_string(facts.afterDot) + "|";
    for (const QdrFileFacts::Property& property : facts.forgemontProperties)
        answer += std::to_string(property.id) + "=" + Narrow(property.value.getString()) + ";";
    return answer + std::to_string(facts.setGuids.size());
}

// What each export that reads the file answers, one text per export.
std::vector<std::string> ExportAnswers(const WideString& path) {
    std::vector<std::string> answers;
    answers.push_back(std::to_string(IsForgemontQdrFile(path.c_str())));

    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    WideString version;
    const bool hasVersion = GetForgemontFileVersion(path.c_str(), major, minor, version);
    answers.push_back(std::to_string(hasVersion) + std::to_string(major) + "." +
                      std::to_string(minor) + Narrow(version));

    WideString marker;
    std::int32_t before = 0;
    std::int32_t after = 0;
    const bool marlin = IsMarlinQdrFile(path.c_str(), marker, before, after);
    answers.push_back(std::to_string(marlin) + Narrow(marker) + std::to_string(before) + "." +
                      std::to_string(after));

    PtQdrPropVariant value;
    const bool found = GetForgemontAppInfoProperty(path.c_str(), 300, value);
    answers.push_back(std::to_string(found) + Narrow(value.getString()));

    WideString text;
    const bool foundText = GetForgemontAppInfoProperty(path.c_str(), 300, text);
    answers.push_back(std::to_string(foundText) + Narrow(text));
    return answers;
}

// Two versions of one drawing: each query answers them differently (a Forgemont drawing or not,
// versions 12.3 and 13.4, a Marlin drawing or not, pairs 1.2 and 3.4, texts alpha and beta), and
// their blocks lie at offsets where the other version holds none, so that a header of one read
// with the block of the other finds nothing.
Drawing VersionA() {
    Drawing drawing = DrawingWithSets(
        {{ForgemontSet, ForgemontText(TextProp(258, u"Forgemont A") + TextProp(24004, u"12,3,0,7") +
                                      TextProp(300, u"alpha"))},
         {MarlinSet, MarlinText(TextProp(259, u"1.2"))}});
    drawing.blockOffset = 0x80;
    return drawing;
}

Drawing VersionB() {
    Drawing drawing = DrawingWithSets(
        {{ForgemontSet, ForgemontText(TextProp(24004, u"13,4,1,8") + TextProp(300, u"beta"))},
         {MarlinSet, MarlinText(TextProp(266, u"Marlin B") + TextProp(259, u"3.4"))}});
    drawing.blockOffset = 0x3000;
    return drawing;
}

TEST(OneFile, AnswersAreWhollyOneVersionsWhileTheDrawingIsReplaced) {
    TempFolder folder;
    const std::filesystem::path target = folder.write(u"drawing.qdr", VersionA());
    const WideString path = WidePath(target);
    const Bytes versions[2] = {VersionA().bytes(), VersionB().bytes()};

    // What each version answers while it stays in place.
    std::string facts[2];
    std::vector<std::string> exports[2];
    for (int v = 0; v < 2; ++v) {
        folder.write(u"drawing.qdr", versions[v]);
        facts[v] = FactsAnswer(path);
        exports[v] = ExportAnswers(path);
    }
    ASSERT_NE(facts[0], facts[1]);
    for (std::size_t e = 0; e < exports[0].size(); ++e)
        ASSERT_NE(exports[0][e], exports[1][e]) << "export " << e;

    // The writer renames a new copy of the other version over the drawing until the readers are
    // done; each rename replaces the file at once, never leaving the name without one. Wine
    // refuses to replace a file that is open: the writer then tries again, and replaces it
    // between two reads, where a reader that opens the file twice is caught out all the same.
    // Two readers keep the file open nearly all the time, so a refused writer asks them to wait
    // between their rounds, where neither holds the file, until its rename has gone through;
    // without that, it could be starved for minutes on a machine of few cores.
    std::atomic<bool> done{false};
    std::atomic<bool> writerWaits{false};
    std::atomic<bool> writerStuck{false};
    std::atomic<int> replaced{0};
    // The drawing holds version B now, so the first rename already changes it.
    std::thread writer([&] {
        for (int v = 0; !done.load(); v ^= 1) {
            const std::filesystem::path next = folder.write(u"next.qdr", versions[v]);
            std::error_code refused;
            std::filesystem::rename(next, target, refused);
            while (refused && !done.load()) {
                writerWaits.store(true);
                std::this_thread::yield();
                std::filesystem::rename(next, target, refused);
            }
            writerWaits.store(false);
            if (!refused)
                replaced.fetch_add(1);
        }
    });

    // Each reader reads Rounds times, and on until it has seen both versions (a writer starved by
    // a busy machine may have replaced the drawing only once by then), at most MaxRounds times.
    constexpr int Readers = 2;
    constexpr int Rounds = 1500;
    constexpr int MaxRounds = 100000;
    std::atomic<int> mixed{0};
    std::atomic<int> seen[2] = {{0}, {0}};
    std::vector<std::thread> readers;
    for (int r = 0; r < Readers; ++r) {
        readers.emplace_back([&] {
            for (int round = 0;
                 round < Rounds || ((seen[0].load() == 0 || seen[1].load() == 0) && round < MaxRounds);
                 ++round) {
                const std::string answer = FactsAnswer(path);
                if (answer == facts[0])
                    seen[0].fetch_add(1);
                else if (answer == facts[1])
                    seen[1].fetch_add(1);
                else
                    mixed.fetch_add(1);
                const std::vector<std::string> answers = ExportAnswers(path);
                for (std::size_t e = 0; e < answers.size(); ++e)
                    if (answers[e] != exports[0][e] && answers[e] != exports[1][e])
                        mixed.fetch_add(1);
                // A pause between rounds, in which a writer that cannot replace an open file
                // (under Wine) gets its turn; a writer that asks for it gets a longer one. A rename
                // still refused after a second of it is refused for good: the readers stop waiting,
                // and the checks of what was read fail rather than the test hanging.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (writerWaits.load() && !writerStuck.load()) {
                    if (std::chrono::steady_clock::now() > giveUp)
                        writerStuck.store(true);
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    done.store(true);
    writer.join();

    EXPECT_EQ(mixed.load(), 0);
    // The race was run: both versions were read while the other kept replacing them.
    EXPECT_GT(replaced.load(), 0);
    EXPECT_FALSE(writerStuck.load());
    EXPECT_GT(seen[0].load(), 0);
    EXPECT_GT(seen[1].load(), 0);
}

} // namespace
} // namespace PtIOLite
