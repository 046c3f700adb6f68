// BenchQueries.cpp - the timed calls, each holding the out-parameters it writes.
#include "BenchQueries.h"

#include "drawing/AppInfo.h"
#include "drawing/ReadDrawing.h"
#include "fixture/SetTexts.h"

#include <memory>

namespace PtIOLite {
namespace Bench {
namespace {

// Keeps the Forgemont set's text and passes the other sets, as the variant query does before
// its lookup.
class ForgemontTextSelector final : public AppInfoSelector {
public:
    ForgemontTextSelector() : wanted(Fixture::ForgemontSet, text) {}

    void onEntryCount(std::uint32_t) override {}
    WideString* selectText(const GUID& setGuid) override { return wanted.select(setGuid); }
    void onEntryRead(const GUID& setGuid) override { wanted.entryRead(setGuid); }
    const GUID* soleSet() const noexcept override { return &Fixture::ForgemontSet; }

private:
    WideString text;
    FirstSetText wanted;
};

} // namespace

std::vector<BenchQuery> BenchQueries() {
    std::vector<BenchQuery> queries;
    for (const BenchDrawing& drawing : BenchDrawings()) {
        const std::string floor = "Floor/" + drawing.shape;
        const std::string pass = "FloorPass/" + drawing.shape;
        const std::string twoOpens = "TwoOpens/" + drawing.shape;
        auto add = [&](const std::string& query, std::function<bool()> run) {
            queries.push_back({query + "/" + drawing.shape, floor, pass, twoOpens, std::move(run)});
        };
        add("Floor", [&drawing] { return ReadLikeMinimalReader(drawing.nativePath, drawing.block) != 0; });
        add("FloorPass", [&drawing] { return ReadAndPassLikeMinimalReader(drawing.nativePath, drawing.block) != 0; });
        add("TwoOpens", [&drawing] { return ReadLikeTwoOpens(drawing.nativePath, drawing.block) != 0; });
        // The block read of the variant query alone, without the property lookup.
        add("ReadBlock", [&drawing] {
            ForgemontTextSelector selector;
            HeaderProbe probe{};
            ReadStop stop;
            return ReadDrawingFile(drawing.path.c_str(), probe, selector, stop);
        });
        auto value = std::make_shared<PtQdrPropVariant>();
        add("Query", [&drawing, value] {
            return GetForgemontAppInfoProperty(drawing.path.c_str(), MarkerProperty, *value);
        });
        // Everything at once, from one probe and one block read: compared with the floor of one
        // property read, on every shape, since it lists every set's GUID.
        auto facts = std::make_shared<QdrFileFacts>();
        add("GetQdrFileFacts", [&drawing, facts] {
            return GetQdrFileFacts(drawing.path.c_str(), *facts);
        });
        if (drawing.shape != ForgemontApplicationShape)
            continue;
        add("IsForgemontQdrFile", [&drawing] { return IsForgemontQdrFile(drawing.path.c_str()); });
        struct Version {
            std::uint32_t major = 0;
            std::uint32_t minor = 0;
            WideString text;
        };
        auto version = std::make_shared<Version>();
        add("GetForgemontFileVersion", [&drawing, version] {
            return GetForgemontFileVersion(drawing.path.c_str(), version->major, version->minor, version->text);
        });
        struct Marlin {
            WideString marker;
            std::int32_t beforeDot = 0;
            std::int32_t afterDot = 0;
        };
        auto marlin = std::make_shared<Marlin>();
        add("IsMarlinQdrFile", [&drawing, marlin] {
            return IsMarlinQdrFile(drawing.path.c_str(), marlin->marker, marlin->beforeDot, marlin->afterDot);
        });
    }
    return queries;
}

} // namespace Bench
} // namespace PtIOLite
