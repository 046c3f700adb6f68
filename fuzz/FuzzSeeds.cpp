// FuzzSeeds.cpp - writes the seed inputs of the fuzz targets, made with the tests' fixture writer.
// Usage: FuzzSeeds FOLDER   (writes a folder of seeds for each target in it)
//
// The seeds hold a value of each kind, the file version and the Marlin marker and number pair,
// named identifiers, long texts and blocks larger than the sentinel scan's reach, so that the
// fuzzers start from inputs that reach every decoder instead of having to find the markup first.
#include "fixture/DrawingWriter.h"
#include "fixture/SetTexts.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace PtIOLite::Fixture;

void WriteBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void AppendUnits(Bytes& bytes, const std::u16string& units) {
    for (char16_t unit : units) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
}

// One property of each kind, at the ids the whole-file target asks for.
std::u16string EveryKind() {
    return TextProp(258, u"Forgemont Designer 12") + TextProp(24004, u"12,3,0,7") +
           Prop(300, u"int", u"-42") + Prop(301, u"uint", u"4000000000") +
           Prop(302, u"double", u"2.5") + Prop(303, u"boolval", u"true") +
           Prop(304, u"datetime", u"2024-05-17T09:30:00") + Prop(305, u"int", u"0x1F");
}

std::vector<std::pair<std::string, Drawing>> Drawings() {
    std::vector<std::pair<std::string, Drawing>> drawings;
    drawings.emplace_back("every-kind", ForgemontDrawing(EveryKind()));
    drawings.emplace_back("marlin",
                          MarlinDrawing(TextProp(266, u"Marlin Works") + TextProp(259, u"4.2")));

    Drawing both = DrawingWithSets(
        {{OtherSet, SetText(u"{01234567-89AB-CDEF-0102-030405060708}", u"")},
         {MarlinSet, MarlinText(TextProp(266, u"M") + TextProp(259, u" 12.-3"))},
         {ForgemontSet, ForgemontText(EveryKind())}});
    both.filler = Filler(2100, 0x53);   // the sentinel lies behind the first buffer refill
    both.firstString = CountedString(u"first");
    drawings.emplace_back("three-sets", both);

    // The sentinel ends beyond the scan's reach: the block is not found.
    Drawing far = ForgemontDrawing(EveryKind());
    far.filler = Filler(4100, 0x53);
    drawings.emplace_back("sentinel-out-of-reach", far);

    // A block beyond 4 KiB, with a text of more than the 1024 units read without allocating.
    drawings.emplace_back("long-text", ForgemontDrawing(TextProp(258, std::u16string(3000, u'x')) +
                                                        Prop(304, u"datetime", u"1970-01-01")));

    drawings.emplace_back("named",
                          ForgemontDrawing(u"<prop id_str=\"Title\"><string>t</string></prop>" +
                                           Prop(302, u"double", u"-1.5e-3") +
                                           Prop(303, u"boolval", u"false")));

    Drawing fallback = ForgemontDrawing(EveryKind());
    fallback.offsetAt30 = 0;
    fallback.offsetAt0D = 0x80;
    drawings.emplace_back("fallback-offset", fallback);

    Drawing older = ForgemontDrawing(EveryKind());
    older.tag = "PT1018";
    drawings.emplace_back("older", older);

    // Cut inside each field of the block in turn.
    Drawing whole = ForgemontDrawing(EveryKind());
    whole.firstString = CountedString(u"first");
    const Layout layout = whole.layout();
    const std::pair<const char*, std::size_t> cuts[] = {
        {"header", 100},
        {"sentinel", layout.sentinelOffset + 10},
        {"first-value", layout.firstValueOffset + 2},
        {"first-string", layout.firstStringOffset + 3},
        {"entry-count", layout.entryCountOffset + 1},
        {"guid", layout.entryOffsets[0] + 9},
        {"text", layout.entryOffsets[0] + 30},
    };
    for (const auto& [where, size] : cuts) {
        Drawing cut = whole;
        cut.truncateAt = size;
        drawings.emplace_back(std::string("cut-in-") + where, cut);
    }

    // A unit 0 ends the text early; the count claims entries that are not there.
    Drawing zeros = DrawingWithSets(
        {{ForgemontSet, ForgemontText(TextProp(258, u"a")) + std::u16string(1, u'\0') + u"tail"}});
    zeros.entryCount = 3;
    drawings.emplace_back("zero-unit", zeros);
    return drawings;
}

// Set texts for the property-set target: four bytes of the number, the text, a unit 0, the name.
struct SetSeed {
    std::string name;
    std::uint32_t id;
    std::u16string text;
    std::u16string propertyName;
};

std::vector<SetSeed> SetSeeds() {
    return {
        {"string", 258, ForgemontText(TextProp(258, u"Forgemont <b>")), u""},
        {"int", 300, ForgemontText(Prop(300, u"int", u" 010")), u""},
        {"uint", 301, ForgemontText(Prop(301, u"uint", u"-1")), u""},
        {"double", 302, ForgemontText(Prop(302, u"double", u"-.5D+3")), u""},
        {"double-comma", 302, ForgemontText(Prop(302, u"double", u"1,5")), u""},
        {"boolval", 303, ForgemontText(Prop(303, u"boolval", u"true")), u""},
        {"datetime", 304, ForgemontText(Prop(304, u"datetime", u"2023-02-30T23:59:59Z")), u""},
        {"datetime-range", 304, ForgemontText(Prop(304, u"datetime", u"3001-01-01T00:00:00")), u""},
        {"named", 0, ForgemontText(u"<prop id_str=\"Title\"><int>7</int></prop>"), u"Title"},
        {"lower-guid", 7,
         SetText(u"{de84900d-6d4b-7345-89e6-fb89c7cf723f}", u"<prop id=\"7\"><int>7</int></prop>"),
         u""},
        {"value-element", 0, u"<datetime>2000-01-01T00:00:00</datetime>", u""},
    };
}

// Names for the paths target, relative to the folder it works in, and of other shapes.
std::vector<std::pair<std::string, std::u16string>> PathSeeds() {
    return {
        {"drawing", u"a.qdr"},           {"upper", u"B.QDR"},
        {"marlin", u"m.Qdr"},            {"accented", u"\u00e9\u00e8.qdr"},
        {"no-extension", u"plain"},      {"locked", u"locked.qdr"},
        {"folder", u"sub/d.qdr"},        {"nested", u"./sub/../sub/c.qdr"},
        {"pipe", u"p.qdr"},              {"loop", u"loop.qdr"},
        {"link", u"link.qdr"},           {"missing", u"missing.qdr"},
        {"drive", u"C:x.QDR"},           {"backslash", u"sub\\c.qdr"},
        {"trailing-dot", u"a.qdr."},     {"only-extension", u".qdr"},
        {"dot-folder", u"x.qdr/plain"},  {"lone-surrogate", std::u16string(1, u'\xD800') + u".qdr"},
        {"pair", u"\U0001F600.qdr"},     {"absolute", u"/tmp/none.qdr"},
        {"long-extension", u"a." + std::u16string(254, u'q')},
        {"long-name", std::u16string(300, u'n') + u".qdr"},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: FuzzSeeds FOLDER\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const char* target : {"FuzzDrawingFile", "FuzzFacts", "FuzzPropertySet", "FuzzPaths"})
        fs::create_directories(root / target);

    // Both whole-file targets start from the same drawings.
    for (const auto& [name, drawing] : Drawings()) {
        for (const char* target : {"FuzzDrawingFile", "FuzzFacts"})
            WriteBytes(root / target / (name + ".qdr"), drawing.bytes());
    }
    for (const SetSeed& seed : SetSeeds()) {
        Bytes bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(seed.id >> (8 * i)));
        AppendUnits(bytes, seed.text);
        if (!seed.propertyName.empty())
            AppendUnits(bytes, std::u16string(1, u'\0') + seed.propertyName);
        WriteBytes(root / "FuzzPropertySet" / seed.name, bytes);
    }
    for (const auto& [name, path] : PathSeeds()) {
        Bytes bytes;
        AppendUnits(bytes, path);
        WriteBytes(root / "FuzzPaths" / name, bytes);
    }
    return 0;
}
