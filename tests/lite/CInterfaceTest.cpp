// Tests of the C interface: over a table of fixture drawings every C function gives the answer of
// the C++ export of the same name and writes exactly the outputs that it writes; a buffer too
// small, a null pointer and a failed allocation each give their code and write what the header
// says, no more.
#include "PtIOLite.h"
#include "PtIOLiteC.h"

#include "fixture/FactsAgreement.h"
#include "fixture/FactsCases.h"
#include "fixture/OpenHandles.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "support/CountingAllocator.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace PtIOLite {
namespace {

using namespace Fixture;
using TestSupport::Printable;

using CString = std::basic_string<PtIOLiteChar>;

// Copies unit for unit without transcoding: a character outside the basic plane stays two units,
// so a length counted on one side holds on the other.
CString ToC(const WideString& text) { return CString(text.begin(), text.end()); }
// Takes the count instead of looking for a terminator, so a null unit inside the text would be
// kept and compared too. The caller must be able to read count units; a count of 0 gives the empty
// text.
WideString FromC(const PtIOLiteChar* units, std::size_t count) {
    return WideString(units, units + count);
}

// What a C++ out-parameter holds before a call, so that a text left unchanged shows.
const WideString Preset = ToWide(u"\u2603preset");
// Neither 0 nor 1, so a C function that returned OK without writing its answer fails the
// comparison with the C++ bool.
constexpr std::int32_t PresetNumber = -9;

// A caller's text buffer, filled with a pattern and with a length no call gives, so that what a
// call wrote shows.
class TextOut {
public:
    // Far above any capacity used in these tests, so holds() rejects a length that was not written
    // before it would index the buffer with it.
    static constexpr std::uint32_t NoLength = 0xFEEDFACEu;
    // Not zero, so that even a lone terminator written into the buffer counts as a change.
    static constexpr PtIOLiteChar Pattern = 0x2A;

    // A capacity of 0 is allowed and makes an object without storage, for calls that only ask for
    // the length.
    explicit TextOut(std::uint32_t capacity = 512) : buffer_(capacity, Pattern) {}

    // An empty vector may return any pointer from data(), so the null is given explicitly:
    // capacity 0 then reaches the C function as a null buffer without room.
    PtIOLiteChar* data() { return buffer_.empty() ? nullptr : buffer_.data(); }
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(buffer_.size()); }
    std::uint32_t* length() { return &length_; }

    // Looks at the whole buffer, not just up to a terminator, so a stray write near the end is
    // found. A buffer of capacity 0 counts as untouched.
    bool bufferUntouched() const {
        for (PtIOLiteChar unit : buffer_)
            if (unit != Pattern)
                return false;
        return true;
    }
    // Stricter than bufferUntouched(): the length must be unwritten as well. A call with too small
    // a buffer keeps the buffer but writes the length, so that case is checked with
    // bufferUntouched() alone.
    bool untouched() const { return bufferUntouched() && length_ == NoLength; }
    // The text written: length units and a terminator after them.
    bool holds(const WideString& text) const {
        // The order of the terms matters: the length is compared with the buffer size before it is
        // used as an index. The strict less-than keeps a unit for the terminator, so a text of 11
        // units needs a buffer of at least 12. Units after the terminator are not looked at.
        return length_ == text.size() && length_ < buffer_.size() && buffer_[length_] == 0 &&
               FromC(buffer_.data(), length_) == text;
    }

private:
    std::vector<PtIOLiteChar> buffer_;
    std::uint32_t length_ = NoLength;
};

// Every output of the drawing queries, preset, so that a call that should write nothing shows
// when it did.
struct Outputs {
    // Runs after the member initializers, so the other payloads of the value are already zero and
    // only the kind and the integer carry the preset.
    Outputs() {
        value.kind = PTIOLITE_KIND_INT;
        value.intValue = -5;
    }
    // The value is judged by its kind and integer, the two fields the constructor presets, and the
    // facts by their address, without reading what they point to.
    bool untouched() const {
        return answer == PresetNumber && beforeDot == PresetNumber && afterDot == PresetNumber &&
               major == 99 && minor == 99 && value.kind == PTIOLITE_KIND_INT &&
               value.intValue == -5 && text.untouched() && facts == NoFacts();
    }

    // Where no facts were given: an address that no block of facts can have.
    static PtIOLiteFacts* NoFacts() {
        // One static object serves every Outputs, so the address compares equal in all of them. It
        // is not null, so a call that writes null on failure shows just as one that writes a new
        // block does. It must never be passed to PtIOLite_FreeQdrFileFacts.
        static PtIOLiteFacts none{};
        return &none;
    }

    std::int32_t answer = PresetNumber;
    std::int32_t beforeDot = PresetNumber;
    std::int32_t afterDot = PresetNumber;
    std::uint32_t major = 99;
    std::uint32_t minor = 99;
    PtIOLiteValue value{};
    TextOut text;
    PtIOLiteFacts* facts = NoFacts();
};

// The C text holds what the C++ out-parameter holds after the same call: untouched where the C++
// text kept its preset, that text otherwise.
void ExpectSameText(const TextOut& c, const WideString& cpp) {
    // Equality with the preset is how an unwritten text is told from an empty one. If the C++
    // query wrote the empty text, the C side must show length 0 and a terminator in the first
    // unit; if it wrote nothing, the C side must keep both pattern and length.
    if (cpp == Preset)
        EXPECT_TRUE(c.untouched()) << "the C++ query left its text, the C one wrote";
    else
        EXPECT_TRUE(c.holds(cpp)) << "the C++ query wrote " << Printable(cpp);
}

// A drawing of the table: written with the fixture, given as raw bytes, or not written at all.
struct DrawingCase {
    const char* what;
    // The bare file name inside the test's folder. The extension is part of the case, since some
    // cases differ from another one in nothing else.
    const char16_t* name;
    // Gets the folder and the name and leaves on disk what the case needs, which may be a
    // directory or nothing at all.
    std::function<void(const TempFolder&, const std::filesystem::path&)> make;
};

// The closure keeps its own copy of the drawing, because the temporaries in the table are gone by
// the time a test calls it.
std::function<void(const TempFolder&, const std::filesystem::path&)> Writes(Drawing drawing) {
    return [drawing](const TempFolder& folder, const std::filesystem::path& name) {
        folder.write(name, drawing);
    };
}

// Works on its own copy and counts from the end of the full layout, so the cut follows the drawing
// when its properties change. The number dropped must not exceed the layout's size.
Drawing Truncated(Drawing drawing, std::size_t dropped) {
    drawing.truncateAt = drawing.layout().size - dropped;
    return drawing;
}

// The drawing has a single property, but its entry count is set to the largest 32-bit number, so a
// reader that trusted the count would run far past the end of the file.
Drawing Hostile() {
    Drawing drawing = ForgemontDrawing(TextProp(258, u"x"));
    drawing.entryCount = 0xFFFFFFFF;
    return drawing;
}

// Both properties are present and well formed and only the tag differs, so a difference in the
// answers comes from the version and not from missing data.
Drawing OlderVersion() {
    Drawing drawing = ForgemontDrawing(TextProp(258, u"Forgemont") + TextProp(24004, u"9,0,0,1"));
    drawing.tag = "PT1015";
    return drawing;
}

// Besides one property of each kind this holds edge cases: id 2 is an unsigned property spelled
// -1, id 6 an empty text, id 7 a text with a character of two units, and id 8 a double whose text
// is not a number. BufferTooSmallWritesNoTextAndTellsTheLength relies on the texts of ids 258,
// 24004, 6 and 7, so change them together.
const std::u16string EveryKind =
    TextProp(258, u"Forgemont Designer") + TextProp(24004, u"12,3,0,7") +
    Prop(1, u"double", u"2.5") + Prop(2, u"uint", u"-1") + Prop(3, u"boolval", u"true") +
    Prop(4, u"int", u"0x1F") + Prop(5, u"datetime", u"1970-01-02T00:00:00") + TextProp(6, u"") +
    TextProp(7, u"\u00e9t\u00e9 \U0001F600") + Prop(8, u"double", u"2.5.5");

// No expected answers stand here: the C++ exports supply them at run time, so a new row needs only
// a name and its contents. Each name must be unique, as all rows are made in the same folder.
std::vector<DrawingCase> DrawingCases() {
    return {
        {"every kind", u"every.qdr", Writes(ForgemontDrawing(EveryKind))},
        {"every kind, other extension", u"every.dwg", Writes(ForgemontDrawing(EveryKind))},
        {"every kind, name outside ASCII", u"\u00e9t\u00e9 \U0001F600.QDR",
         Writes(ForgemontDrawing(EveryKind))},
        {"version of two numbers", u"short.qdr",
         Writes(ForgemontDrawing(TextProp(258, u"F") + TextProp(24004, u"12,3")))},
        {"version -1", u"minus.qdr", Writes(ForgemontDrawing(TextProp(24004, u"-1,0,0,0")))},
        {"version not a number", u"word.qdr", Writes(ForgemontDrawing(TextProp(24004, u"v1")))},
        {"version as a number, empty marker", u"number.qdr",
         Writes(ForgemontDrawing(TextProp(258, u"") + Prop(24004, u"int", u"12")))},
        {"marker as a number", u"intmarker.qdr", Writes(ForgemontDrawing(Prop(258, u"int", u"1")))},
        {"Marlin", u"marlin.qdr",
         Writes(MarlinDrawing(TextProp(266, u"Marlin Works") + TextProp(259, u"4.2")))},
        {"Marlin pair without marker", u"pair.qdr",
         Writes(MarlinDrawing(TextProp(259, u"10.0.1")))},
        {"Marlin pair without dot", u"nodot.qdr",
         Writes(MarlinDrawing(TextProp(266, u"M") + TextProp(259, u"7")))},
        {"Marlin, other extension", u"marlin.txt",
         Writes(MarlinDrawing(TextProp(266, u"Marlin Works") + TextProp(259, u"4.2")))},
        {"both sets", u"both.qdr",
         Writes(
             DrawingWithSets({{MarlinSet, MarlinText(TextProp(266, u"M") + TextProp(259, u".5"))},
                              {ForgemontSet, ForgemontText(EveryKind)}}))},
        {"set text under another set's GUID", u"mixed.qdr",
         Writes(DrawingWithSets({{OtherSet, ForgemontText(EveryKind)}}))},
        {"older version", u"older.qdr", Writes(OlderVersion())},
        {"cut inside the block", u"damaged.qdr",
         Writes(Truncated(ForgemontDrawing(EveryKind), 40))},
        {"entry count beyond the file", u"hostile.qdr", Writes(Hostile())},
        {"no drawing", u"text.qdr",
         [](const TempFolder& folder, const std::filesystem::path& name) {
             // A readable file with a drawing's extension but ten bytes of plain text in it, so
             // the name and the contents disagree.
             folder.write(name, Bytes{'n', 'o', ' ', 'd', 'r', 'a', 'w', 'i', 'n', 'g'});
         }},
        {"folder", u"folder.qdr",
         [](const TempFolder& folder, const std::filesystem::path& name) {
             // The path exists and has the right extension, yet it is a directory, which fails in
             // another way than a missing file does.
             std::filesystem::create_directory(folder.path() / name);
         }},
        {"missing", u"missing.qdr", [](const TempFolder&, const std::filesystem::path&) {}},
    };
}

// Holds every id that EveryKind uses, the two Marlin ids, and ids that these drawings do not have.
// The last two, 2 to the power 31 and the largest 32-bit number, would turn negative if an id
// passed through a signed 32-bit integer on the way.
const std::uint32_t AskedIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 258, 259, 266, 24004,
                                  2147483648u, 4294967295u};

// GoogleTest builds a new fixture object for each test, so each starts with its own folder and
// file names may repeat between tests.
class CInterfaceTest : public ::testing::Test {
protected:
    // A drawing with a Marlin set and a Forgemont set of every kind; its path as the C form takes
    // it.
    CString writeBothSets() {
        // With both sets in one file, one path makes the Marlin query and the Forgemont queries
        // all answer yes. The tests of small buffers and of failed allocations depend on that:
        // they expect an answer of 1 from each call.
        return ToC(WidePath(folder.write(
            "both.qdr", DrawingWithSets({{MarlinSet, MarlinText(TextProp(266, u"Marlin Works") +
                                                                TextProp(259, u"4.2"))},
                                         {ForgemontSet, ForgemontText(EveryKind)}}))));
    }

    TempFolder folder;
};

// The answer is compared with exactly 1 or 0, not just with true or false. A failed ASSERT leaves
// only this helper, so the caller still goes on with the other queries.
void ExpectSameExtensionAndForgemont(const WideString& path, const CString& cPath) {
    std::int32_t answer = PresetNumber;
    ASSERT_EQ(PtIOLite_IsPlotraneExtension(cPath.c_str(), &answer), PTIOLITE_OK);
    EXPECT_EQ(answer, IsPlotraneExtension(path.c_str()) ? 1 : 0);
    // Preset again, so that the answer left by the extension query cannot pass for one written by
    // the next call.
    answer = PresetNumber;
    ASSERT_EQ(PtIOLite_IsForgemontQdrFile(cPath.c_str(), &answer), PTIOLITE_OK);
    EXPECT_EQ(answer, IsForgemontQdrFile(path.c_str()) ? 1 : 0);
}

// The C++ call runs first on preset variables and so decides which outputs count as written; the C
// call starts from the same presets and must end with the same contents.
void ExpectSameMarlin(const WideString& path, const CString& cPath) {
    WideString marker = Preset;
    std::int32_t beforeDot = PresetNumber;
    std::int32_t afterDot = PresetNumber;
    const bool marlin = IsMarlinQdrFile(path.c_str(), marker, beforeDot, afterDot);
    TextOut cMarker;
    std::int32_t answer = PresetNumber;
    std::int32_t cBefore = PresetNumber;
    std::int32_t cAfter = PresetNumber;
    // The result must be OK for every path, even for a missing file or one that is no drawing: a
    // no is told through the answer, not through an error code.
    ASSERT_EQ(PtIOLite_IsMarlinQdrFile(cPath.c_str(), &answer, cMarker.data(), cMarker.capacity(),
                                       cMarker.length(), &cBefore, &cAfter),
              PTIOLITE_OK);
    EXPECT_EQ(answer, marlin ? 1 : 0);
    ExpectSameText(cMarker, marker);
    EXPECT_EQ(cBefore, beforeDot);
    EXPECT_EQ(cAfter, afterDot);
}

void ExpectSameVersion(const WideString& path, const CString& cPath) {
    // Both sides start at 99, so where the C++ query leaves the numbers alone the C one must too;
    // a C form that cleared them to 0 would show.
    std::uint32_t major = 99;
    std::uint32_t minor = 99;
    WideString text = Preset;
    const bool found = GetForgemontFileVersion(path.c_str(), major, minor, text);
    std::uint32_t cMajor = 99;
    std::uint32_t cMinor = 99;
    TextOut cText;
    std::int32_t answer = PresetNumber;
    ASSERT_EQ(PtIOLite_GetForgemontFileVersion(cPath.c_str(), &answer, &cMajor, &cMinor,
                                               cText.data(), cText.capacity(), cText.length()),
              PTIOLITE_OK);
    EXPECT_EQ(answer, found ? 1 : 0);
    EXPECT_EQ(cMajor, major);
    EXPECT_EQ(cMinor, minor);
    ExpectSameText(cText, text);
}

// The C value holds the variant's kind and payload, the double bit for bit (a NaN included).
void ExpectSameValue(const PtIOLiteValue& c, const PtQdrPropVariant& cpp) {
    // Compared as plain numbers, so the constants of the C header must keep the same values as the
    // kinds of the variant.
    EXPECT_EQ(c.kind, cpp.kind());
    // Every payload is compared whatever the kind is, so the C value must also match what the
    // getters of the other kinds return, not just the payload in use.
    EXPECT_EQ(c.boolValue, cpp.getBool() ? 1 : 0);
    EXPECT_EQ(c.intValue, cpp.getInt());
    EXPECT_EQ(c.uintValue, cpp.getUInt());
    // A named copy, because memcmp needs an address. The comparison of bytes also tells -0.0 from
    // 0.0, which the equality operator would not.
    const double cppDouble = cpp.getDouble();
    EXPECT_EQ(std::memcmp(&c.doubleValue, &cppDouble, sizeof cppDouble), 0)
        << c.doubleValue << " and " << cppDouble;
    EXPECT_EQ(c.timeValue, cpp.getTime());
}

// Asks for the same id twice in each form, once as text and once as a typed value, because the two
// C functions have their own outputs and may answer differently for a property that is not a
// string.
void ExpectSameProperty(const WideString& path, const CString& cPath, std::uint32_t id) {
    SCOPED_TRACE("property " + std::to_string(id));
    WideString text = Preset;
    const bool textFound = GetForgemontAppInfoProperty(path.c_str(), id, text);
    TextOut cText;
    std::int32_t answer = PresetNumber;
    ASSERT_EQ(PtIOLite_GetForgemontAppInfoPropertyText(cPath.c_str(), id, &answer, cText.data(),
                                                       cText.capacity(), cText.length()),
              PTIOLITE_OK);
    EXPECT_EQ(answer, textFound ? 1 : 0);
    ExpectSameText(cText, text);

    // The variant starts as the integer -5 on both sides.
    PtQdrPropVariant value;
    value.setInt(-5);
    const bool found = GetForgemontAppInfoProperty(path.c_str(), id, value);
    PtIOLiteValue cValue{};
    cValue.kind = PTIOLITE_KIND_INT;
    cValue.intValue = -5;
    TextOut cValueText;
    // Reset for the second query, as the text query above has already written it.
    answer = PresetNumber;
    ASSERT_EQ(PtIOLite_GetForgemontAppInfoProperty(cPath.c_str(), id, &answer, &cValue,
                                                   cValueText.data(), cValueText.capacity(),
                                                   cValueText.length()),
              PTIOLITE_OK);
    EXPECT_EQ(answer, found ? 1 : 0);
    ExpectSameValue(cValue, value);
    // A string's characters go to the caller's buffer, since the C value has no place for them
    // here. For the other kinds, and for an id that is not found and leaves the integer in place,
    // neither buffer nor length may be written.
    if (value.kind() == PtQdrPropVariant::KindString)
        EXPECT_TRUE(cValueText.holds(value.getString()));
    else
        EXPECT_TRUE(cValueText.untouched());
}

// Every query, in both forms, about one path; properties by the ids given.
void ExpectSameAnswers(const WideString& path, const std::vector<std::uint32_t>& ids) {
    // Must outlive all the calls below, which hold pointers into it.
    const CString cPath = ToC(path);
    ExpectSameExtensionAndForgemont(path, cPath);
    ExpectSameMarlin(path, cPath);
    ExpectSameVersion(path, cPath);
    for (std::uint32_t id : ids)
        ExpectSameProperty(path, cPath, id);
}

// The facts in C hold the C++ facts: every field, the property list with values and texts, the
// sets' GUIDs; every text terminated.
void ExpectSameFacts(const WideString& path) {
    QdrFileFacts facts;
    GetQdrFileFacts(path.c_str(), facts);
    // Starts as null so that the check after the call proves a block was handed out. That check is
    // fatal because everything below reads through the pointer.
    PtIOLiteFacts* c = nullptr;
    ASSERT_EQ(PtIOLite_GetQdrFileFacts(ToC(path).c_str(), &c), PTIOLITE_OK);
    ASSERT_NE(c, nullptr);
    // Reads the unit at index length, so each text needs length + 1 readable units. That holds for
    // an empty text too: its pointer may not be null and its first unit must be 0.
    auto text = [](const PtIOLiteChar* units, std::uint32_t length) {
        EXPECT_EQ(units[length], 0) << "the text is terminated";
        return FromC(units, length);
    };
    EXPECT_EQ(c->opened, facts.opened ? 1 : 0);
    EXPECT_EQ(c->version, facts.version);
    EXPECT_EQ(c->blockRead, facts.blockRead ? 1 : 0);
    EXPECT_EQ(c->extension, facts.extension ? 1 : 0);
    EXPECT_EQ(c->forgemont, facts.forgemont ? 1 : 0);
    EXPECT_EQ(c->fileVersion, facts.fileVersion ? 1 : 0);
    EXPECT_EQ(c->majorMinorWritten, facts.majorMinorWritten ? 1 : 0);
    EXPECT_EQ(c->major, facts.major);
    EXPECT_EQ(c->minor, facts.minor);
    EXPECT_EQ(text(c->versionText, c->versionTextLength), facts.versionText);
    EXPECT_EQ(c->marlin, facts.marlin ? 1 : 0);
    EXPECT_EQ(text(c->marlinMarker, c->marlinMarkerLength), facts.marlinMarker);
    EXPECT_EQ(c->marlinPairWritten, facts.marlinPairWritten ? 1 : 0);
    EXPECT_EQ(c->beforeDot, facts.beforeDot);
    EXPECT_EQ(c->afterDot, facts.afterDot);
    EXPECT_EQ(c->propertyCount, facts.forgemontProperties.size());
    // Bounded by both counts, because the comparison above is not fatal: when the counts differ,
    // the common part is still compared and neither list is read past its end.
    for (std::size_t i = 0; i < c->propertyCount && i < facts.forgemontProperties.size(); ++i) {
        const PtIOLiteFactsProperty& property = c->properties[i];
        const QdrFileFacts::Property& expected = facts.forgemontProperties[i];
        SCOPED_TRACE("property " + std::to_string(expected.id));
        EXPECT_EQ(property.id, expected.id);
        ExpectSameValue(property.value, expected.value);
        // Checked for all kinds, so a property that is not a string must still have a terminated
        // text equal to what getString() returns for it.
        EXPECT_EQ(text(property.text, property.textLength), WideString(expected.value.getString()));
    }
    // Fatal, unlike the property count, because the loop below runs to the C++ count and indexes
    // the C array with it.
    ASSERT_EQ(c->setGuidCount, facts.setGuids.size());
    for (std::size_t i = 0; i < facts.setGuids.size(); ++i)
        EXPECT_EQ(std::memcmp(&c->setGuids[i], &facts.setGuids[i], sizeof(GUID)), 0);
    EXPECT_EQ(c->setGuidsCut, facts.setGuidsCut ? 1 : 0);
    EXPECT_EQ(c->reason, facts.reason);
    EXPECT_EQ(c->reasonOffset, facts.reasonOffset);
    EXPECT_EQ(c->reasonEntry, facts.reasonEntry);
    EXPECT_EQ(c->systemError, facts.systemError);
    // The C call passes ownership of the block to its caller. It is freed last, since the
    // properties, texts and GUIDs compared above are all reached through it.
    PtIOLite_FreeQdrFileFacts(c);
}

TEST_F(CInterfaceTest, EveryQueryGivesTheAnswersOfTheCppExports) {
    SCOPED_TRACE("C and C++ queries"); // gtest's first trace opens a handle for good
    // Counted before the first file is made and compared after the last case, so a handle left
    // open on any path shows, including those of damaged, missing and directory cases.
    const std::size_t before = CountOpenHandles();
    const std::vector<std::uint32_t> ids(std::begin(AskedIds), std::end(AskedIds));
    for (const DrawingCase& c : DrawingCases()) {
        SCOPED_TRACE(c.what);
        // Built from 16-bit units rather than from narrow characters, so the name outside ASCII
        // does not depend on the code page.
        const std::filesystem::path name{std::u16string(c.name)};
        // Must come before the queries, as it puts the file in place.
        c.make(folder, name);
        const WideString path = WidePath(folder.path() / name);
        ExpectSameAnswers(path, ids);
        ExpectSameFacts(path);
    }
    EXPECT_EQ(CountOpenHandles(), before);
}

// The facts query's hard cases, with every id that the drawing's bytes spell, answer alike too.
TEST_F(CInterfaceTest, HardCasesOfTheFactsAnswerAsTheCppExports) {
    SCOPED_TRACE("hard cases"); // gtest's first trace opens a handle for good
    const std::size_t before = CountOpenHandles();
    for (const FactsCase& c : HardFactsCases()) {
        // Gives back the bytes along with the path; the ids to ask for are drawn from those bytes.
        const WrittenFactsCase written = WriteFactsCase(folder, c);
        const WideString path = WidePath(written.file);
        SCOPED_TRACE(std::string(c.what) + ": " + Printable(path));
        std::vector<std::uint32_t> ids =
            CandidatePropertyIds(written.bytes.data(), written.bytes.size());
        // The fixed ids are added after the candidates. An id may then appear twice, which only
        // repeats its queries.
        ids.insert(ids.end(), std::begin(AskedIds), std::end(AskedIds));
        ExpectSameAnswers(path, ids);
        ExpectSameFacts(path);
    }
    EXPECT_EQ(CountOpenHandles(), before);
}

// The extension test needs no file: paths of every shape, as the C++ table has them.
TEST(CInterface, ExtensionOfPathsAsTheCppExport) {
    // The shapes include the extension in a folder's name, a trailing space, a second extension
    // and a path of 304 units, longer than the classic Windows limit of 260. The last two are 257
    // and 256 units long and differ by one letter of the extension, which probes a length limit
    // from both sides.
    const WideString paths[] = {
        ToWide(u"D:\\plans\\part.qdr"),
        ToWide(u"PART.QDR"),
        ToWide(u"part.qdr.bak"),
        ToWide(u"part.qdr "),
        ToWide(u"D:\\a.qdr\\part"),
        ToWide(u""),
        ToWide(u".qdr"),
        WideString(300, WideChar('x')) + ToWide(u".qdr"),
        ToWide(u"x.") + WideString(255, WideChar('q')),
        ToWide(u"x.") + WideString(254, WideChar('q')),
    };
    for (const WideString& path : paths) {
        std::int32_t answer = PresetNumber;
        ASSERT_EQ(PtIOLite_IsPlotraneExtension(ToC(path).c_str(), &answer), PTIOLITE_OK);
        EXPECT_EQ(answer, IsPlotraneExtension(path.c_str()) ? 1 : 0) << Printable(path);
    }
}

TEST(CInterface, GuidIsTheForgemontSet) {
    PtIOLiteGuid guid{};
    ASSERT_EQ(PtIOLite_GuidForgemontQDR(&guid), PTIOLITE_OK);
    const GUID& set = GuidForgemontQDR();
    // Compared field by field, as the C struct and GUID are distinct types with no common
    // comparison.
    EXPECT_EQ(guid.Data1, set.Data1);
    EXPECT_EQ(guid.Data2, set.Data2);
    EXPECT_EQ(guid.Data3, set.Data3);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(guid.Data4[i], set.Data4[i]);
}

// A text that does not fit writes nothing into the buffer, tells its length, and leaves the
// other outputs as a call with room writes them; one unit more than the length is room.
TEST_F(CInterfaceTest, BufferTooSmallWritesNoTextAndTellsTheLength) {
    const CString path = writeBothSets();
    struct TextCall {
        const char* what;
        const char16_t* text;
        // Calls with the buffer and checks the outputs besides the text.
        std::function<PtIOLiteResult(TextOut&)> call;
    };
    auto propertyText = [&](std::uint32_t id) {
        // The returned closure takes the id by value, because it outlives this call, but the path
        // by reference, because the path lives as long as the test.
        return [&path, id](TextOut& out) {
            std::int32_t answer = PresetNumber;
            const PtIOLiteResult result = PtIOLite_GetForgemontAppInfoPropertyText(
                path.c_str(), id, &answer, out.data(), out.capacity(), out.length());
            // Also holds when the buffer is too small: the property was found, and only its text
            // could not be delivered.
            EXPECT_EQ(answer, 1);
            return result;
        };
    };
    // Each row gives the text a call with room must write. For the version, the property reads
    // 12,3,0,7 and the expected text is 12.3.0.0007: the commas become dots and the last number is
    // padded to four digits.
    const TextCall calls[] = {
        {"version", u"12.3.0.0007",
         [&](TextOut& out) {
             std::int32_t answer = PresetNumber;
             // Start at 0, so that 12 and 3 can only come from the call, even when it reports that
             // the buffer is too small.
             std::uint32_t major = 0;
             std::uint32_t minor = 0;
             const PtIOLiteResult result = PtIOLite_GetForgemontFileVersion(
                 path.c_str(), &answer, &major, &minor, out.data(), out.capacity(), out.length());
             EXPECT_EQ(answer, 1);
             EXPECT_EQ(major, 12u);
             EXPECT_EQ(minor, 3u);
             return result;
         }},
        {"Marlin marker", u"Marlin Works",
         [&](TextOut& out) {
             std::int32_t answer = PresetNumber;
             std::int32_t beforeDot = 0;
             std::int32_t afterDot = 0;
             const PtIOLiteResult result =
                 PtIOLite_IsMarlinQdrFile(path.c_str(), &answer, out.data(), out.capacity(),
                                          out.length(), &beforeDot, &afterDot);
             EXPECT_EQ(answer, 1);
             EXPECT_EQ(beforeDot, 4);
             EXPECT_EQ(afterDot, 2);
             return result;
         }},
        {"property text", u"\u00e9t\u00e9 \U0001F600", propertyText(7)},
        {"property value", u"Forgemont Designer",
         [&](TextOut& out) {
             std::int32_t answer = PresetNumber;
             PtIOLiteValue value{};
             value.kind = PTIOLITE_KIND_INT;
             value.intValue = -5;
             const PtIOLiteResult result = PtIOLite_GetForgemontAppInfoProperty(
                 path.c_str(), 258, &answer, &value, out.data(), out.capacity(), out.length());
             EXPECT_EQ(answer, 1);
             EXPECT_EQ(value.kind, std::uint32_t{PTIOLITE_KIND_STRING});
             // The preset -5 must be gone: the call replaces the whole value and does not just
             // change the kind to string.
             EXPECT_EQ(value.intValue, 0);
             return result;
         }},
        {"empty property text", u"", propertyText(6)},
    };
    for (const TextCall& c : calls) {
        SCOPED_TRACE(c.what);
        // Counts 16-bit units, not characters: the text of property 7 has five characters but a
        // length of 6, because the last one takes two units.
        const std::uint32_t length = static_cast<std::uint32_t>(std::u16string(c.text).size());
        // For the version text of 11 units this tries 0, 5, 11, 12 and 61. For the empty text it
        // tries 0 three times, then 1 and 50, which shows that even an empty text needs one unit
        // for its terminator.
        for (std::uint32_t capacity : {0u, length / 2, length, length + 1, length + 50}) {
            SCOPED_TRACE("capacity " + std::to_string(capacity));
            TextOut out(capacity);
            const PtIOLiteResult result = c.call(out);
            // Told in both outcomes and without the terminator, so a caller can ask with a null
            // buffer of capacity 0, allocate length + 1 units and call again.
            EXPECT_EQ(*out.length(), length);
            // A capacity equal to the length is still too small, because the terminator would not
            // fit.
            if (capacity > length) {
                EXPECT_EQ(result, PTIOLITE_OK);
                EXPECT_TRUE(out.holds(ToWide(c.text)));
            } else {
                EXPECT_EQ(result, PTIOLITE_ERROR_BUFFER_TOO_SMALL);
                EXPECT_TRUE(out.bufferUntouched());
            }
        }
    }
}

// Every pointer that may not be null, null in turn, and a null buffer that claims room: the
// argument error, with nothing written and no file read.
TEST_F(CInterfaceTest, NullPointersGiveTheArgumentError) {
    // A real drawing that could be read, so a call that got past its argument check would have
    // something to write and would show in the outputs.
    const CString path = ToC(WidePath(folder.write(
        "marlin.qdr", MarlinDrawing(TextProp(266, u"Marlin Works") + TextProp(259, u"4.2")))));
    const PtIOLiteChar* const p = path.c_str();
    // Shared by all the cases: since none of them may write anything, the presets stay valid from
    // one call to the next.
    Outputs o;
    std::int32_t& answer = o.answer;
    std::int32_t* const beforeDot = &o.beforeDot;
    std::int32_t* const afterDot = &o.afterDot;
    std::uint32_t* const major = &o.major;
    std::uint32_t* const minor = &o.minor;
    PtIOLiteValue* const value = &o.value;
    PtIOLiteChar* const t = o.text.data();
    const std::uint32_t n = o.text.capacity();
    std::uint32_t* const length = o.text.length();
    std::int32_t hresult = PresetNumber;
    void* storage = nullptr;

    struct Case {
        const char* what;
        std::function<PtIOLiteResult()> call;
    };
    const Case cases[] = {
        {"extension, path", [&] { return PtIOLite_IsPlotraneExtension(nullptr, &answer); }},
        {"extension, answer", [&] { return PtIOLite_IsPlotraneExtension(p, nullptr); }},
        {"Forgemont, path", [&] { return PtIOLite_IsForgemontQdrFile(nullptr, &answer); }},
        {"Forgemont, answer", [&] { return PtIOLite_IsForgemontQdrFile(p, nullptr); }},
        {"Marlin, path",
         [&] {
             return PtIOLite_IsMarlinQdrFile(nullptr, &answer, t, n, length, beforeDot, afterDot);
         }},
        {"Marlin, answer",
         [&] { return PtIOLite_IsMarlinQdrFile(p, nullptr, t, n, length, beforeDot, afterDot); }},
        {"Marlin, buffer with room",
         [&] {
             // Claims room for a single unit, the least that makes a null buffer an error. With a
             // capacity of 0 a null buffer is allowed.
             return PtIOLite_IsMarlinQdrFile(p, &answer, nullptr, 1, length, beforeDot, afterDot);
         }},
        {"Marlin, length",
         [&] { return PtIOLite_IsMarlinQdrFile(p, &answer, t, n, nullptr, beforeDot, afterDot); }},
        {"Marlin, beforeDot",
         [&] { return PtIOLite_IsMarlinQdrFile(p, &answer, t, n, length, nullptr, afterDot); }},
        {"Marlin, afterDot",
         [&] { return PtIOLite_IsMarlinQdrFile(p, &answer, t, n, length, beforeDot, nullptr); }},
        {"version, path",
         [&] {
             return PtIOLite_GetForgemontFileVersion(nullptr, &answer, major, minor, t, n, length);
         }},
        {"version, answer",
         [&] { return PtIOLite_GetForgemontFileVersion(p, nullptr, major, minor, t, n, length); }},
        {"version, major",
         [&] {
             return PtIOLite_GetForgemontFileVersion(p, &answer, nullptr, minor, t, n, length);
         }},
        {"version, minor",
         [&] {
             return PtIOLite_GetForgemontFileVersion(p, &answer, major, nullptr, t, n, length);
         }},
        {"version, buffer with room",
         [&] {
             return PtIOLite_GetForgemontFileVersion(p, &answer, major, minor, nullptr, n, length);
         }},
        {"version, length",
         [&] { return PtIOLite_GetForgemontFileVersion(p, &answer, major, minor, t, n, nullptr); }},
        {"value, path",
         [&] {
             return PtIOLite_GetForgemontAppInfoProperty(nullptr, 258, &answer, value, t, n,
                                                         length);
         }},
        {"value, answer",
         [&] {
             return PtIOLite_GetForgemontAppInfoProperty(p, 258, nullptr, value, t, n, length);
         }},
        {"value, value",
         [&] {
             return PtIOLite_GetForgemontAppInfoProperty(p, 258, &answer, nullptr, t, n, length);
         }},
        {"value, buffer with room",
         [&] {
             return PtIOLite_GetForgemontAppInfoProperty(p, 258, &answer, value, nullptr, n,
                                                         length);
         }},
        {"value, length",
         [&] {
             return PtIOLite_GetForgemontAppInfoProperty(p, 258, &answer, value, t, n, nullptr);
         }},
        {"text, path",
         [&] {
             return PtIOLite_GetForgemontAppInfoPropertyText(nullptr, 258, &answer, t, n, length);
         }},
        {"text, answer",
         [&] { return PtIOLite_GetForgemontAppInfoPropertyText(p, 258, nullptr, t, n, length); }},
        {"text, buffer with room",
         [&] {
             return PtIOLite_GetForgemontAppInfoPropertyText(p, 258, &answer, nullptr, n, length);
         }},
        {"text, length",
         [&] { return PtIOLite_GetForgemontAppInfoPropertyText(p, 258, &answer, t, n, nullptr); }},
        {"GUID", [&] { return PtIOLite_GuidForgemontQDR(nullptr); }},
        {"facts, path", [&] { return PtIOLite_GetQdrFileFacts(nullptr, &o.facts); }},
        {"facts, handle", [&] { return PtIOLite_GetQdrFileFacts(p, nullptr); }},
        {"load, module", [&] { return PtIOLite_LoadFullLibrary(nullptr); }},
        {"open, storage", [&] { return PtIOLite_OpenRootStorage(p, 1, nullptr, &hresult); }},
        {"open, result", [&] { return PtIOLite_OpenRootStorage(p, 1, &storage, nullptr); }},
        {"commit, result", [&] { return PtIOLite_ForceCommit(p, storage, nullptr); }},
        {"dependents, list", [&] { return PtIOLite_GetQdrDependents(p, 0, nullptr, &hresult); }},
        {"dependents, result",
         [&] {
             // A valid place for the list, so that the missing result pointer is the only error in
             // this call.
             PtIOLiteTextList* list = nullptr;
             return PtIOLite_GetQdrDependents(p, 0, &list, nullptr);
         }},
        {"bitmap, result",
         [&] { return PtIOLite_GetQdrPreviewBitmap(p, nullptr, nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), PTIOLITE_ERROR_ARGUMENT);
    }
    // One check after the loop is enough, because a write by any of the calls would still be
    // there.
    EXPECT_TRUE(o.untouched());
    // Checked on its own, since it is not part of Outputs.
    EXPECT_EQ(hresult, PresetNumber);
}

// Each query run with the heap exhausted from its first allocation on, then from its second, and
// so on until it completes: every run that meets a failure gives the memory error, writes nothing,
// keeps no block and leaves no file open; the run that completes gives the query's answer.
TEST_F(CInterfaceTest, AllocationFailureGivesTheMemoryErrorAndWritesNothing) {
    const CString path = writeBothSets();
    struct Case {
        const char* what;
        // Takes the outputs as a parameter instead of capturing them, so that each run can start
        // from new presets.
        std::function<PtIOLiteResult(Outputs&)> call;
    };
    const PtIOLiteChar* const p = path.c_str();
    const Case cases[] = {
        {"Forgemont", [&](Outputs& o) { return PtIOLite_IsForgemontQdrFile(p, &o.answer); }},
        {"Marlin",
         [&](Outputs& o) {
             return PtIOLite_IsMarlinQdrFile(p, &o.answer, o.text.data(), o.text.capacity(),
                                             o.text.length(), &o.beforeDot, &o.afterDot);
         }},
        {"version",
         [&](Outputs& o) {
             return PtIOLite_GetForgemontFileVersion(p, &o.answer, &o.major, &o.minor,
                                                     o.text.data(), o.text.capacity(),
                                                     o.text.length());
         }},
        {"value",
         [&](Outputs& o) {
             return PtIOLite_GetForgemontAppInfoProperty(p, 7, &o.answer, &o.value, o.text.data(),
                                                         o.text.capacity(), o.text.length());
         }},
        {"text",
         [&](Outputs& o) {
             return PtIOLite_GetForgemontAppInfoPropertyText(p, 258, &o.answer, o.text.data(),
                                                             o.text.capacity(), o.text.length());
         }},
        {"facts",
         [&](Outputs& o) {
             const PtIOLiteResult result = PtIOLite_GetQdrFileFacts(p, &o.facts);
             if (result == PTIOLITE_OK) {
                 // The facts query has no answer output, so its Forgemont fact is copied there;
                 // the check of a completed run is then the same for all the queries.
                 o.answer = o.facts->forgemont;
                 // Freed while the allocation window is still open, so that the block does not
                 // count as kept. The copy above must come first, as it reads from the block.
                 PtIOLite_FreeQdrFileFacts(o.facts);
             }
             return result;
         }},
    };
    SCOPED_TRACE("allocation failures"); // gtest's first trace opens a handle for good
    const std::size_t before = CountOpenHandles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long failures = 0;
        // Each round lets one more allocation succeed. A query with three allocations fails at 1,
        // 2 and 3 and completes at 4, with failures at 3. The upper bound only keeps a query that
        // never completes from running for ever.
        for (std::size_t failAt = 1; failAt <= 10000; ++failAt) {
            // Made before the window opens, so that its own buffer is neither made to fail nor
            // counted as a kept block.
            Outputs out;
            PtIOLiteResult result;
            bool failed;
            long long kept;
            {
                using TestSupport::AllocationWindow;
                // The inner scope ends the window before the expectations below, which allocate
                // memory themselves and must not meet the injected failure.
                const AllocationWindow failing(failAt, AllocationWindow::Failing::ThatOneAndLater);
                result = c.call(out);
                // Tells whether the call got as far as allocation failAt. If it did not, it ran
                // with all the memory it asked for.
                failed = failing.injected();
                kept = failing.outstanding();
            }
            // Checked for the completed run as well as for the failed ones, so a leak on the
            // successful path shows too.
            EXPECT_EQ(kept, 0) << "blocks kept, failing from allocation " << failAt;
            // The first run without a failure ends the loop, since a higher failAt would only
            // repeat it.
            if (!failed) {
                EXPECT_EQ(result, PTIOLITE_OK);
                EXPECT_EQ(out.answer, 1);
                break;
            }
            ++failures;
            EXPECT_EQ(result, PTIOLITE_ERROR_NO_MEMORY) << "failing from allocation " << failAt;
            EXPECT_TRUE(out.untouched()) << "failing from allocation " << failAt;
        }
        EXPECT_GT(failures, 0) << "the query allocates nothing: the test shows nothing";
    }
    // Covers all the runs of all the queries together, so a file left open after any of the
    // injected failures shows here.
    EXPECT_EQ(CountOpenHandles(), before);
}

// Without a full library (none lies beside this test program) the C forms of the bridge give what
// the C++ ones give, and pass null pointers through where the C++ forms take pointers.
TEST(CInterface, BridgeWithoutAFullLibraryAsTheCppExports) {
    const CString path = ToC(ToWide(u"drawing.qdr"));
    // Points to itself, so it is not null, and a call that returned OK without writing the module
    // would show.
    void* module = &module;
    ASSERT_EQ(PtIOLite_LoadFullLibrary(&module), PTIOLITE_OK);
    EXPECT_EQ(module, static_cast<void*>(LoadFullLibrary()));

    IStorage* storage = nullptr;
    // The C++ call goes first and gives the expected code; its bool true corresponds to the 1
    // passed to the C form.
    const HRESULT opened = OpenRootStorage(ToWide(u"drawing.qdr").c_str(), true, storage);
    void* cStorage = nullptr;
    std::int32_t hresult = PresetNumber;
    ASSERT_EQ(PtIOLite_OpenRootStorage(path.c_str(), 1, &cStorage, &hresult), PTIOLITE_OK);
    EXPECT_EQ(hresult, opened);
    // The C form hands out the storage as a plain void pointer, hence the cast before the
    // comparison.
    EXPECT_EQ(cStorage, static_cast<void*>(storage));

    hresult = PresetNumber;
    // A null path and a null storage are not argument errors here: they are passed on and judged
    // by the bridge, whose code comes back in hresult. Only the pointer to the result may not be
    // null.
    ASSERT_EQ(PtIOLite_ForceCommit(nullptr, nullptr, &hresult), PTIOLITE_OK);
    EXPECT_EQ(hresult, ForceCommit(nullptr, nullptr));

    PtIOLiteTextList* list = nullptr;
    hresult = PresetNumber;
    ASSERT_EQ(PtIOLite_GetQdrDependents(path.c_str(), 0, &list, &hresult), PTIOLITE_OK);
    std::vector<WideString> dependents;
    EXPECT_EQ(hresult, GetQdrDependents(ToWide(u"drawing.qdr").c_str(), dependents, 0));
    // A list is handed out even without a full library, and its count must match the C++ vector.
    // The caller owns it and must free it with PtIOLite_FreeTextList.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, dependents.size());
    PtIOLite_FreeTextList(list);
    // Freeing null must be accepted, so a caller can free without checking first.
    PtIOLite_FreeTextList(nullptr);

    hresult = PresetNumber;
    // The two null arguments are passed through as in the C++ call, so the result is OK and the
    // failure is told by hresult alone.
    ASSERT_EQ(PtIOLite_GetQdrPreviewBitmap(path.c_str(), nullptr, nullptr, &hresult), PTIOLITE_OK);
    EXPECT_EQ(hresult, GetQdrPreviewBitmap(ToWide(u"drawing.qdr").c_str(), nullptr, nullptr));
    // Ties the code to a fixed constant, as the comparison above would also hold if both forms
    // gave the same wrong code.
    EXPECT_EQ(hresult, ResultFail);
}

} // namespace
} // namespace PtIOLite
