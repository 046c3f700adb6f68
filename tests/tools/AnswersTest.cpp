// Tests of the answers that the front ends share: when a file is unreadable rather than no
// drawing, and how the JSON line spells texts, doubles and times.
#include "answers/FileAnswers.h"
#include "answers/Inputs.h"
#include "answers/JsonLine.h"
#include "answers/UtcText.h"
#include "common/Platform.h"
#include "fixture/NotPlainFiles.h"
#include "fixture/OpenHandles.h"
#include "fixture/ReadLock.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using PtIOLite::PtQdrPropVariant;
using PtIOLite::QdrFileFacts;
using PtIOLite::Answers::AnswersOf;
using PtIOLite::Answers::AskFile;
using PtIOLite::Answers::FileAnswers;
using PtIOLite::Answers::FileInput;
using PtIOLite::Answers::JsonString;
using PtIOLite::Answers::JsonValue;
using PtIOLite::Answers::PropertyRequest;
using PtIOLite::Fixture::CountOpenHandles;
using PtIOLite::Fixture::TempFolder;
using PtIOLite::Tools::NameOf;

std::string NameIn(const TempFolder& folder, const char* leaf) {
    return NameOf(folder.path() / leaf);
}

// What is not a plain file is answered at once, and the tool's own look at it leaves nothing
// open: a folder or a pipe as unreadable, saying what it is; a device that the library reads as
// it reads a file (nothing, or zeros) as the library's answer, no drawing. A blocking open of the
// pipe without a writer would wait here for ever; the test gives it a minute on a thread of its
// own, then opens the pipe's other end so that it ends. The open handles are counted around a
// second asking, on the test's own thread once none waited: threads open handles of the threads
// runtime's own.
TEST(AskFile, AnswersWhatIsNoPlainFileAtOnceAsUnreadable) {
    TempFolder folder;
    const PtIOLite::Fixture::NotPlainFiles odd(folder, PtIOLite::Fixture::Bytes(64, 'x'));
    const PropertyRequest request{{258}, true};
    bool noneWaited = true;
    for (const PtIOLite::Fixture::NotPlainFile& file : odd.all()) {
        SCOPED_TRACE(file.what);
        const std::string name = NameOf(file.path);
        std::future<FileAnswers> asked = std::async(
            std::launch::async, [&] { return AskFile(FileInput(name), request); });
        const bool answered =
            asked.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
#ifndef _WIN32
        if (!answered) {
            const int writer = ::open(file.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
#endif
        const FileAnswers answers = asked.get();
        EXPECT_TRUE(answered) << "the file was waited for";
        noneWaited = noneWaited && answered;
        const std::string expected =
            file.path == folder.path() ? "'" + name + "' is a folder; use -r to read folders"
            : file.readsAsZeros        ? ""
                                       : "cannot open '" + name + "': not a regular file";
        EXPECT_EQ(answers.problem, expected);
        EXPECT_FALSE(answers.drawing());
    }
    ASSERT_TRUE(noneWaited);

    SCOPED_TRACE("open handles");  // gtest's first trace opens a handle for good
    const std::size_t before = CountOpenHandles();
    for (const PtIOLite::Fixture::NotPlainFile& file : odd.all())
        AskFile(FileInput(NameOf(file.path)), request);
    EXPECT_EQ(CountOpenHandles(), before);
}

// A file that the library could not open or read is unreadable, with the system's reason that
// the facts carry, never "not a drawing"; one that it read is readable whatever it holds. Each
// keeps the facts' reason.
TEST(AskFile, IsUnreadableExactlyWhenTheLibraryCouldNotReadTheFile) {
    TempFolder folder;
    folder.write("text.qdr", PtIOLite::Fixture::Bytes(200, 'P'));
    folder.write("locked.qdr", PtIOLite::Fixture::Bytes(200, 'P'));
    folder.write("drawing.qdr", PtIOLite::Fixture::ForgemontDrawing(
                                    PtIOLite::Fixture::TextProp(258, u"Designer")));
    struct Case {
        const char* file;
        const char* problem;  // '%' for the name; "" for a readable file
        std::int32_t reason;
        bool drawing;
    };
    const Case cases[] = {
        {"gone.qdr", "cannot open '%': No such file or directory", PTIOLITE_REASON_NOT_OPENED,
         false},
        {"locked.qdr", "cannot open '%': Permission denied", PTIOLITE_REASON_NOT_OPENED, false},
        {"text.qdr", "", PTIOLITE_REASON_UNKNOWN_VERSION, false},
        {"drawing.qdr", "", PTIOLITE_REASON_READ_WHOLE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = NameIn(folder, c.file);
        FileAnswers answers;
        {
            const PtIOLite::Fixture::ReadLock lock(folder.path() / "locked.qdr");
            answers = AskFile(FileInput(name), PropertyRequest{});
        }
        std::string problem = c.problem;
        if (const std::size_t at = problem.find('%'); at != std::string::npos)
            problem.replace(at, 1, name);
        EXPECT_EQ(answers.problem, problem);
        EXPECT_EQ(answers.reason, c.reason);
        EXPECT_EQ(answers.drawing(), c.drawing);
    }

    // A read that failed after the open, which no file here can be made to do.
    QdrFileFacts facts;
    facts.opened = true;
    facts.reason = PTIOLITE_REASON_READ_FAILED;
    facts.reasonOffset = 4096;
    const std::string name = NameIn(folder, "drawing.qdr");
    const FileAnswers failed = AnswersOf(FileInput(name), PropertyRequest{}, facts);
    EXPECT_EQ(failed.problem, "cannot read '" + name + "': the system gave no reason");
    EXPECT_EQ(failed.reasonOffset, 4096u);
}

// A job answers file after file in one input, one facts object and one answers object, keeping
// their room: every file's answers are those of a fresh asking, whatever the file before held (a
// marker, a version, properties, a problem), and both layouts show the same.
TEST(AskFile, AnswersInTheRoomOfAnotherFilesAnswersAsAfresh) {
    using namespace PtIOLite::Fixture;
    TempFolder folder;
    folder.write("forgemont.qdr",
                 ForgemontDrawing(TextProp(258, u"Designer of a rather long name") +
                                  Prop(304, u"int", u"-7")));
    folder.write("marlin.qdr",
                 MarlinDrawing(TextProp(266, u"Marlin Works of a long name") + TextProp(259, u"4.2")));
    folder.write("text.qdr", Bytes(200, 'P'));
    Drawing cut = ForgemontDrawing(TextProp(258, u"cut"));
    cut.truncateAt = cut.layout().entryOffsets[0] + 20;
    folder.write("cut.qdr", cut);
    folder.write(PtIOLite::Tools::NativePath("\xC3\xA9tage.qdr"),
                 ForgemontDrawing(TextProp(258, u"\u00E9tage")));
    PtIOLite::Answers::InputList inputs;
    for (const char* leaf : {"forgemont.qdr", "marlin.qdr", "gone.qdr", "text.qdr", "cut.qdr",
                             "\xC3\xA9tage.qdr", "marlin.qdr", "forgemont.qdr"})
        inputs.add(FileInput(NameIn(folder, leaf)));
    inputs.add(FileInput(std::string("name\0nul.qdr", 12)));

    for (const PropertyRequest& request :
         {PropertyRequest{}, PropertyRequest{{304, 258, 7}, false}, PropertyRequest{{304}, true}}) {
        PtIOLite::Answers::Input input;
        QdrFileFacts facts;
        FileAnswers answers;
        for (std::size_t round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                inputs.get(i, input);
                SCOPED_TRACE(input.name);
                const FileAnswers fresh = AskFile(inputs[i], request);
                AskFile(input, request, facts, answers);
                EXPECT_EQ(PtIOLite::Answers::JsonLine(answers), PtIOLite::Answers::JsonLine(fresh));
                EXPECT_EQ(answers.problem, fresh.problem);
                EXPECT_EQ(answers.reason, fresh.reason);
                // The fields that the line leaves out where they are no answer.
                EXPECT_EQ(answers.versionText, fresh.versionText);
                EXPECT_EQ(answers.major, fresh.major);
                EXPECT_EQ(answers.minor, fresh.minor);
                EXPECT_EQ(answers.marlinMarker, fresh.marlinMarker);
                EXPECT_EQ(answers.beforeDot, fresh.beforeDot);
                EXPECT_EQ(answers.afterDot, fresh.afterDot);
            }
        }
    }
}

// A walk gives a folder's drawings in the byte order of their names, a subfolder's at the place
// of its name: names alike in their first 16 bytes and more, a name that begins another, letter
// case, bytes above 0x7F (which sort after every ASCII byte) and names of 16 bytes exactly. No
// two names differ in letter case alone: on Windows they would name one file.
TEST(CollectInputs, GivesAFoldersDrawingsInTheByteOrderOfTheirNames) {
    const TempFolder folder;
    const std::vector<std::string> leaves = {
        "drawing-of-the-site-0002.qdr", "drawing-of-the-site-0010.qdr",
        "drawing-of-the-site-0002.qdr.qdr", "drawing-of-the-site.qdr", "Drawings.qdr",
        "drawing-of-the-sit.qdr", "\xC3\xA9tage.qdr", "zone.qdr", "abcdefghijkl.qdr",
        "abcdefghijk.qdr", "abcdefghijklm.qdr", "a.qdr", "b.QDR", "readme.txt",
    };
    for (const std::string& leaf : leaves)
        folder.write(PtIOLite::Tools::NativePath(leaf), PtIOLite::Fixture::Bytes{});
    fs::create_directory(folder.path() / "drawing-of-the-site-0003");
    folder.write(folder.path() / "drawing-of-the-site-0003" / "inner.qdr",
                 PtIOLite::Fixture::Bytes{});

    const std::string root = NameOf(folder.path());
    std::vector<std::string> expected;
    for (const std::string& leaf : leaves)
        if (leaf != "readme.txt")
            expected.push_back(root + "/" + leaf);
    expected.push_back(root + "/drawing-of-the-site-0003/inner.qdr");
    std::sort(expected.begin(), expected.end());

    std::vector<std::string> names;
    for (const PtIOLite::Answers::Input& input : PtIOLite::Answers::CollectInputs({root}, true)) {
        EXPECT_EQ(input.problem, "") << input.name;
        names.push_back(input.name);
    }
    EXPECT_EQ(names, expected);
}

// The same in a folder large enough to be sorted by the bytes of the names' keys: names of
// every length around the key's 16 bytes, many alike in all of them, bytes above 0x7F among them.
TEST(CollectInputs, GivesALargeFoldersDrawingsInTheByteOrderOfTheirNames) {
    const TempFolder folder;
    const std::string root = NameOf(folder.path());
    const char* const stems[] = {"plan", "plan-of-the-site-", "Plan", "\xC3\xA9l\xC3\xA9vation-",
                                 "section-a", "p"};
    std::mt19937 random(7);
    std::vector<std::string> expected;
    std::vector<std::string> folded;  // the names in lower case: one file each on Windows
    for (int i = 0; i < 600; ++i) {
        std::string leaf = stems[i % std::size(stems)];
        leaf += std::to_string(random() % (i % 3 == 0 ? 10 : 100000));
        leaf += i % 4 == 0 ? ".QDR" : ".qdr";
        std::string lower = leaf;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (std::find(folded.begin(), folded.end(), lower) != folded.end())
            continue;
        folded.push_back(lower);
        folder.write(PtIOLite::Tools::NativePath(leaf), PtIOLite::Fixture::Bytes{});
        expected.push_back(root + "/" + leaf);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GE(expected.size(), 256u);  // a folder sorted by its keys' bytes, not by comparisons

    std::vector<std::string> names;
    for (const PtIOLite::Answers::Input& input : PtIOLite::Answers::CollectInputs({root}, true))
        names.push_back(input.name);
    EXPECT_EQ(names, expected);
}

TEST(NamesOfList, SplitsLinesOrNulEndedNamesAndLeavesOutEmptyOnes) {
    using PtIOLite::Answers::NamesOfList;
    using Names = std::vector<std::string>;
    struct Case {
        std::string list;
        bool nulSeparated;
        Names names;
    };
    const Case cases[] = {
        {"", false, {}},
        {"a.qdr", false, {"a.qdr"}},
        {"a.qdr\nb.qdr\n", false, {"a.qdr", "b.qdr"}},
        {"a.qdr\r\n\r\n\nb c.qdr", false, {"a.qdr", "b c.qdr"}},
        {"a\rb.qdr\r\r\n", false, {"a\rb.qdr\r"}},  // one CR ends the line, with its LF
        {std::string("a\nb.qdr\0c.qdr\r\0\0", 16), true, {"a\nb.qdr", "c.qdr\r"}},
        {std::string("d.qdr", 5), true, {"d.qdr"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesOfList(c.list, c.nulSeparated), c.names) << c.list;
}

PtQdrPropVariant Double(double number) {
    PtQdrPropVariant value;
    value.setDouble(number);
    return value;
}

// The spelling of a double reads back to the same double, and no spelling with fewer significant
// digits does. A whole number keeps ".0", so that a reader takes it for a floating-point number.
TEST(JsonValue, SpellsEachDoubleShortestAndExactly) {
    struct Case {
        double number;
        const char* spelling;
    };
    const Case cases[] = {
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {1e15, "1e+15"},
        {1e16, "1e+16"},
        {1234567890123456.0, "1234567890123456.0"},
        {2.95708847e19, "2.95708847e+19"},
        {1e-7, "1e-07"},
        {5e-324, "5e-324"},
        {2.2250738585072009e-308, "2.225073858507201e-308"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonValue(Double(c.number)), c.spelling) << c.spelling;

    // Every bit pattern is as likely as any other: all exponents, subnormals, both signs.
    std::mt19937_64 random(20240517);
    std::vector<double> numbers;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        numbers.push_back(number);
    }
    for (double number = 1e15; number <= 1e16; number *= 1.0001)
        numbers.push_back(number);
    for (const double number : numbers) {
        if (!std::isfinite(number))
            continue;
        const std::string spelling = JsonValue(Double(number));
        double back = 0;
        const std::from_chars_result read =
            std::from_chars(spelling.data(), spelling.data() + spelling.size(), back);
        ASSERT_EQ(read.ec, std::errc()) << spelling;
        ASSERT_EQ(read.ptr, spelling.data() + spelling.size()) << spelling;
        ASSERT_EQ(std::memcmp(&back, &number, sizeof number), 0) << spelling;

        // Its significant digits: those before the exponent, without sign, point and leading
        // zeros.
        const std::string mantissa = spelling.substr(0, spelling.find('e'));
        std::string digits;
        for (const char c : mantissa)
            if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
                digits += c;
        if (mantissa.find('.') != std::string::npos && spelling.find('e') == std::string::npos)
            while (!digits.empty() && digits.back() == '0')
                digits.pop_back();  // ".0" and the zeros of a whole number count for nothing
        if (digits.size() <= 1)
            continue;
        char shorter[64];
        const std::to_chars_result written =
            std::to_chars(shorter, shorter + sizeof shorter, number, std::chars_format::scientific,
                          static_cast<int>(digits.size()) - 2);
        double fromShorter = 0;
        std::from_chars(shorter, written.ptr, fromShorter);
        ASSERT_NE(std::memcmp(&fromShorter, &number, sizeof number), 0)
            << spelling << " is longer than " << std::string(shorter, written.ptr);
    }
}

// Texts are JSON strings that a terminal cannot be steered by: C0, DEL and C1 controls are
// escaped, a lone surrogate kept by the answers is its own escape, and what is no UTF-8 at all
// becomes U+FFFD.
TEST(JsonString, EscapesControlsAndKeepsLoneSurrogates) {
    struct Case {
        const char* what;
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain text", "Forgemont Designer 12", "\"Forgemont Designer 12\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"C0 controls", std::string("\n\t\r\b\f\x01\x1F", 7), "\"\\n\\t\\r\\b\\f\\u0001\\u001f\""},
        {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"DEL", "a\x7F" "b", "\"a\\u007fb\""},
        {"C1 controls NEL and CSI", "\xC2\x85" "x\xC2\x9B" "2J", "\"\\u0085x\\u009b2J\""},
        {"the first character after C1", "\xC2\xA0", "\"\xC2\xA0\""},
        {"letters of every length", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
         "\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\""},
        {"a lone high surrogate", "a\xED\xA0\x80" "b", "\"a\\ud800b\""},
        {"a lone low surrogate", "\xED\xBF\xBF", "\"\\udfff\""},
        {"a byte that starts nothing", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"a sequence cut short, one piece", "\xE2\x82", "\"\xEF\xBF\xBD\""},
        {"an overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.what;
}

TEST(UtcText, IsTheProlepticGregorianCalendarBothWays) {
    using PtIOLite::Answers::SecondsOf;
    using PtIOLite::Answers::UtcFieldsOf;
    using PtIOLite::Answers::UtcText;
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {-1, ""},  // the library's time it cannot represent
        {-2, "1969-12-31T23:59:58Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1715938200, "2024-05-17T09:30:00Z"},
        {4107542399, "2100-02-28T23:59:59Z"},
        {4107542400, "2100-03-01T00:00:00Z"},
        {32503680000, "3000-01-01T00:00:00Z"},
        {-62135596800, "0001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UtcText(c.seconds), c.text) << c.seconds;
    // Every day's last second over 5,000 years, across eras and signs, comes back as it went.
    for (std::int64_t day = -800000; day < 1100000; day += 7) {
        const std::int64_t seconds = day * 86400 + 86399;
        ASSERT_EQ(SecondsOf(UtcFieldsOf(seconds)), seconds) << seconds;
    }
}

} // namespace
