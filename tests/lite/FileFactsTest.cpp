// Tests of the facts query: over a table of hard cases, every answer equals what the seven
// exports answer one by one; the properties are listed in order of first appearance; the header
// and block answers that no export gives; and every file is closed again.
#include "PtIOLite.h"

#include "fixture/FactsAgreement.h"
#include "fixture/OpenHandles.h"
#include "fixture/ReadLock.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace PtIOLite {
namespace {

using namespace Fixture;

// One file of the table: what it holds, the name it is written under, and what the facts must
// say beyond the exports' answers. Without a drawing the path names a file that does not exist,
// or the folder itself.
struct Case {
    const char* what;
    std::optional<Drawing> drawing;
    const char16_t* name;
    std::optional<bool> opened;  // none: differs between the systems (a folder)
    std::int32_t version;
    bool blockRead;
    std::vector<std::uint32_t> listed;  // the Forgemont property ids, in order
    std::vector<GUID> setGuids;
};

Drawing WithTag(Drawing drawing, const char* tag) {
    drawing.tag = tag;
    return drawing;
}

Drawing CutInsideEntry(Drawing drawing, std::size_t entry) {
    drawing.truncateAt = drawing.layout().entryOffsets[entry] + 5;
    return drawing;
}

Drawing BrokenSentinel(Drawing drawing) {
    drawing.sentinel[7] ^= 0xFF;
    return drawing;
}

const std::u16string Forgemont = TextProp(258, u"Forgemont");

std::vector<Case> HardCases() {
    const auto forgemont = [](const std::u16string& props) {
        return Drawing(ForgemontDrawing(props));
    };
    const auto both = [](const std::u16string& forgemontProps, const std::u16string& marlinProps) {
        return DrawingWithSets(
            {{ForgemontSet, ForgemontText(forgemontProps)}, {MarlinSet, MarlinText(marlinProps)}});
    };
    const std::vector<GUID> F = {ForgemontSet};
    const std::vector<GUID> M = {MarlinSet};
    const std::vector<GUID> FM = {ForgemontSet, MarlinSet};

    std::vector<Case> cases = {
        {"missing file", std::nullopt, u"missing.qdr", false, 0, false, {}, {}},
        {"folder", std::nullopt, u"", std::nullopt, 0, false, {}, {}},
        {"empty file", DrawingWithSets({}), u"empty.qdr", true, 8, true, {}, {}},
        {"older version", WithTag(forgemont(Forgemont), "PT1015"), u"a.qdr", true, 3, false, {}, {}},
        {"unknown tag", WithTag(forgemont(Forgemont), "XX1032"), u"a.qdr", true, 0, false, {}, {}},
        {"oldest version with a block", WithTag(forgemont(Forgemont), "PT1018"), u"a.qdr", true, 4,
         true, {258}, F},
        {"damaged sentinel", BrokenSentinel(forgemont(Forgemont)), u"a.qdr", true, 8, false, {}, {}},
        {"block failing after the Forgemont entry", CutInsideEntry(both(Forgemont, u""), 1),
         u"a.qdr", true, 8, false, {}, {}},
        {"block failing inside the Forgemont entry", CutInsideEntry(forgemont(Forgemont), 0),
         u"a.qdr", true, 8, false, {}, {}},
        {"duplicate sets: the first text counts",
         DrawingWithSets({{MarlinSet, MarlinText(TextProp(266, u"first") + TextProp(259, u"1.2"))},
                          {ForgemontSet, ForgemontText(TextProp(24004, u"1,2,3,4"))},
                          {ForgemontSet, ForgemontText(Forgemont)},
                          {MarlinSet, MarlinText(TextProp(266, u"second") + TextProp(259, u"3.4"))}}),
         u"a.qdr", true, 8, true, {24004}, {MarlinSet, ForgemontSet, ForgemontSet, MarlinSet}},
        {"values of every kind",
         forgemont(Prop(1, u"int", u"-12") + Prop(2, u"uint", u"-1") + Prop(3, u"boolval", u"true") +
                   Prop(4, u"datetime", u"2000-01-01T00:00:00") + Prop(5, u"double", u"2.5") +
                   Prop(6, u"double", u"nan") + Prop(7, u"string", u"") + Prop(8, u"int", u"x") +
                   Prop(9, u"datetime", u"1950-06-01T00:00:00")),
         u"a.qdr", true, 8, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}, F},
        {"values that do not decode",
         forgemont(Prop(1, u"datetime", u"1899-01-01T00:00:00") + Prop(2, u"Int", u"1") +
                   u"<prop id=\"3\"> <int>1</int></prop>" + u"<prop id=\"4\"><int>1</uint></prop>" +
                   Prop(5, u"int", u"5")),
         u"a.qdr", true, 8, true, {5}, F},
        {"marker and version stored as numbers",
         forgemont(Prop(258, u"int", u"1") + Prop(24004, u"double", u"12.5")), u"a.qdr", true, 8,
         true, {258, 24004}, F},
        {"numbers that no tag carries",
         forgemont(u"<prop id=\"007\"><int>1</int></prop><prop id=\"+8\"><int>1</int></prop>"
                   u"<prop id=\" 9\"><int>1</int></prop><prop id=\"2147483648\"><int>1</int></prop>"
                   u"<prop id=\"4294967297\"><int>1</int></prop><prop id_str=\"10\"><int>1</int></prop>"
                   u"<prop  id=\"11\"><int>1</int></prop><prop id='12'><int>1</int></prop>"
                   u"<prop id=\"13\" ><int>1</int></prop><prop id=\"00\"><int>1</int></prop>" +
                   Prop(2147483647, u"int", u"2") + Prop(0, u"int", u"3")),
         u"a.qdr", true, 8, true, {2147483647, 0}, F},
        {"first element of a number wins, also when it does not decode",
         forgemont(Prop(20, u"int", u"1") + Prop(21, u"Int", u"1") + Prop(21, u"int", u"2") +
                   Prop(20, u"int", u"3")),
         u"a.qdr", true, 8, true, {20}, F},
        {"elements inside values, before the marker, without a closing tag",
         DrawingWithSets({{ForgemontSet, u"<prop id=\"30\"><int>30</int></prop>" +
                                             ForgemontText(TextProp(31, u"<prop id=\"32\"><int>32</int>") +
                                                           u"<prop id=\"33\"><int>33</int>")}}),
         u"a.qdr", true, 8, true, {30, 31, 32}, F},
        {"set marker naming another set",
         DrawingWithSets({{ForgemontSet, MarlinText(Forgemont)}, {MarlinSet, ForgemontText(
                                                                      TextProp(266, u"m"))}}),
         u"a.qdr", true, 8, true, {}, FM},
        {"set marker with a lower-case GUID and no closing brace",
         DrawingWithSets({{ForgemontSet, SetText(u"{de84900d-6d4b-7345-89e6-fb89c7cf723f",
                                                 Forgemont)}}),
         u"a.qdr", true, 8, true, {258}, F},
        {"no set marker", DrawingWithSets({{ForgemontSet, Forgemont}}), u"a.qdr", true, 8, true, {},
         F},
        {"Forgemont under another extension", forgemont(Forgemont + TextProp(24004, u"1,2,3,4")),
         u"a.dwg", true, 8, true, {258, 24004}, F},
        {"Marlin without a marker", both(u"", TextProp(259, u"4.2")), u"a.qdr", true, 8, true, {}, FM},
        {"Marlin marker stored as a number", both(u"", Prop(266, u"int", u"1") + TextProp(259, u"4.2")),
         u"a.qdr", true, 8, true, {}, FM},
        {"Marlin pair stored as a number", both(u"", TextProp(266, u"M") + Prop(259, u"double", u"4.2")),
         u"a.qdr", true, 8, true, {}, FM},
        {"other sets", DrawingWithSets({{OtherSet, ForgemontText(Forgemont)}}), u"a.qdr", true, 8,
         true, {}, {OtherSet}},
    };

    // Every shape of version text.
    const char16_t* versions[] = {u"12,3,0,7", u"2024,1,0,12345", u"-1,0,0,0", u"12, 3, 0, 7",
                                  u"12,3,0,7 and more", u"65536,65537,2,3", u"12,3", u"12 ,3,0,7",
                                  u"version", u"", u"7", u",1,2,3", u"99999999999,1,1,1"};
    for (const char16_t* version : versions)
        cases.push_back({"version text", forgemont(Forgemont + TextProp(24004, version)), u"v.qdr",
                         true, 8, true, {258, 24004}, F});

    // Every shape of Marlin pair, with and without the extension.
    const char16_t* pairs[] = {u"4.2", u".5", u"7.", u"7", u"10.0.1", u"", u"-3.x", u"99999999999.1"};
    for (const char16_t* pair : pairs) {
        for (const char16_t* name : {u"m.qdr", u"m.QdR", u"m.txt", u"m"}) {
            cases.push_back({"Marlin pair", both(u"", TextProp(266, u"Marlin") + TextProp(259, pair)),
                             name, true, 8, true, {}, FM});
        }
    }
    cases.push_back({"Marlin without its pair", both(u"", TextProp(266, u"Marlin")), u"m.qdr", true,
                     8, true, {}, FM});
    return cases;
}

std::string Printable(const GUID& guid) {
    return std::to_string(guid.Data1) + "-" + std::to_string(guid.Data2);
}

class FileFactsTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(FileFactsTest, EqualWhatTheExportsAnswerOneByOne) {
    for (const Case& c : HardCases()) {
        const std::filesystem::path name(std::u16string(c.name));
        std::filesystem::path file = folder.path() / name;
        Bytes bytes;
        if (c.drawing) {
            bytes = c.drawing->bytes();
            file = folder.write(name, bytes);
        }
        const WideString path = WidePath(file);
        SCOPED_TRACE(std::string(c.what) + ": " + TestSupport::Printable(path));

        QdrFileFacts facts;
        EXPECT_EQ(GetQdrFileFacts(path.c_str(), facts), c.blockRead);
        EXPECT_EQ(facts.blockRead, c.blockRead);
        if (c.opened) {
            EXPECT_EQ(facts.opened, *c.opened);
        }
        EXPECT_EQ(facts.version, c.version);

        std::vector<std::uint32_t> listed;
        for (const QdrFileFacts::Property& property : facts.forgemontProperties)
            listed.push_back(property.id);
        EXPECT_EQ(listed, c.listed);
        ASSERT_EQ(facts.setGuids.size(), c.setGuids.size());
        for (std::size_t i = 0; i < c.setGuids.size(); ++i)
            EXPECT_EQ(std::memcmp(&facts.setGuids[i], &c.setGuids[i], sizeof(GUID)), 0)
                << Printable(facts.setGuids[i]);

        EXPECT_EQ(FactsDisagreement(path, facts, CandidatePropertyIds(bytes.data(), bytes.size())),
                  "");
    }
}

// The answers themselves, for the files whose answers the exports' own tests pin down: so that
// facts and exports cannot agree on a wrong answer here.
TEST_F(FileFactsTest, GivesTheAnswersOfADrawing) {
    const WideString path = WidePath(folder.write(
        "plan.qdr", DrawingWithSets({{ForgemontSet, ForgemontText(Forgemont + TextProp(24004, u"12,3,0,7") +
                                                                  Prop(5, u"int", u"-5"))},
                                     {MarlinSet, MarlinText(TextProp(266, u"Marlin") +
                                                            TextProp(259, u"10.0.1"))}})));
    QdrFileFacts facts;
    ASSERT_TRUE(GetQdrFileFacts(path.c_str(), facts));
    EXPECT_TRUE(facts.opened);
    EXPECT_TRUE(facts.extension);
    EXPECT_TRUE(facts.forgemont);
    EXPECT_TRUE(facts.fileVersion);
    EXPECT_TRUE(facts.majorMinorWritten);
    EXPECT_EQ(facts.major, 12u);
    EXPECT_EQ(facts.minor, 3u);
    EXPECT_EQ(facts.versionText, ToWide(u"12.3.0.0007"));
    EXPECT_TRUE(facts.marlin);
    EXPECT_EQ(facts.marlinMarker, ToWide(u"Marlin"));
    EXPECT_TRUE(facts.marlinPairWritten);
    EXPECT_EQ(facts.beforeDot, 10);
    EXPECT_EQ(facts.afterDot, 0);
    ASSERT_EQ(facts.forgemontProperties.size(), 3u);
    EXPECT_EQ(facts.forgemontProperties[0].value.getString(), ToWide(u"Forgemont"));
    EXPECT_EQ(facts.forgemontProperties[2].id, 5u);
    EXPECT_EQ(facts.forgemontProperties[2].value.getInt(), -5);

    // What a call held before is replaced, not added to.
    const WideString other = WidePath(folder.write("other.txt", ForgemontDrawing(u"")));
    EXPECT_TRUE(GetQdrFileFacts(other.c_str(), facts));
    EXPECT_FALSE(facts.extension);
    EXPECT_FALSE(facts.forgemont);
    EXPECT_FALSE(facts.fileVersion);
    EXPECT_FALSE(facts.marlin);
    EXPECT_TRUE(facts.marlinMarker.empty());
    EXPECT_TRUE(facts.forgemontProperties.empty());
    EXPECT_EQ(facts.setGuids.size(), 1u);
}

// A file this process may not read is no drawing to it, as to the exports; and every file the
// query opens is closed again, on every outcome.
TEST_F(FileFactsTest, ClosesEveryFileAndReadsNoLockedOne) {
    const std::filesystem::path locked =
        folder.write("locked.qdr", ForgemontDrawing(Forgemont));
    const std::filesystem::path cut =
        folder.write("cut.qdr", CutInsideEntry(ForgemontDrawing(Forgemont), 0));
    const std::filesystem::path good = folder.write("good.qdr", ForgemontDrawing(Forgemont));
    QdrFileFacts facts;
    SCOPED_TRACE("facts");  // gtest's first trace opens a handle for good
    const std::size_t before = CountOpenHandles();
    {
        const ReadLock lock(locked);
        EXPECT_FALSE(GetQdrFileFacts(WidePath(locked).c_str(), facts));
        EXPECT_FALSE(facts.opened);
        EXPECT_EQ(facts.version, 0);
        EXPECT_FALSE(facts.forgemont);
    }
    EXPECT_FALSE(GetQdrFileFacts(WidePath(cut).c_str(), facts));
    EXPECT_TRUE(GetQdrFileFacts(WidePath(good).c_str(), facts));
    EXPECT_TRUE(GetQdrFileFacts(WidePath(locked).c_str(), facts));
    EXPECT_TRUE(facts.forgemont);
    EXPECT_EQ(CountOpenHandles(), before);
}

} // namespace
} // namespace PtIOLite
