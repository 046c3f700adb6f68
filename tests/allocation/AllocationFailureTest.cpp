// AllocationFailureTest.cpp - every export, with the k-th heap allocation of one call failing, for
// every k until the call needs fewer: the failure reaches the caller as std::bad_alloc, no file is
// left open, nothing allocated is kept, and the next call gives the right answer.
//
// One row per export and kind of answer; a new export is one row more. A row's call makes one call
// of the export on the fixture drawings and tells whether its answer is the right one.
#include "PtIOLite.h"
#include "fixture/OpenHandles.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "support/CountingAllocator.h"
#include "support/TimeZone.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace PtIOLite {
namespace {

using TestSupport::AllocationWindow;

// 2024-05-17T09:30:00 UTC.
constexpr std::int64_t SavedUtc = 1715938200;
// A text longer than the units that a block's string is read into without allocating.
constexpr std::size_t LongTextUnits = 3000;

// The drawings every row reads: a Forgemont drawing with its file version, a value of each
// kind, a named property and a long text; a Marlin drawing with its marker and number pair.
class Drawings {
public:
    Drawings() {
        using namespace Fixture;
        const Drawing forgemont = ForgemontDrawing(
            TextProp(258, u"Forgemont Designer 12") + TextProp(24004, u"12,3,0,7") +
            Prop(300, u"int", u"-42") + Prop(301, u"uint", u"4000000000") +
            Prop(302, u"double", u"2.5") + Prop(303, u"boolval", u"true") +
            Prop(304, u"datetime", u"2024-05-17T09:30:00") +
            u"<prop id_str=\"Title\"><string>named</string></prop>" +
            TextProp(306, std::u16string(LongTextUnits, u'x')));
        forgemont_ = WidePath(folder_.write("forgemont.qdr", forgemont));
        marlin_ = WidePath(folder_.write(
            "marlin.qdr", MarlinDrawing(TextProp(266, u"Marlin Works") + TextProp(259, u"4.2"))));
    }

    const WideChar* forgemont() const { return forgemont_.c_str(); }
    const WideChar* marlin() const { return marlin_.c_str(); }

private:
    Fixture::TempFolder folder_;
    WideString forgemont_;
    WideString marlin_;
};

struct Row {
    const char* name;
    const char* zone;   // the time zone the call runs in
    bool (*call)(const Drawings&);
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

bool TextIs(const WideChar* text, const char* ascii) {
    std::size_t i = 0;
    for (; ascii[i] != 0; ++i) {
        if (text[i] != static_cast<WideChar>(ascii[i]))
            return false;
    }
    return text[i] == 0;
}

// The variant query of property id, and whether the variant it gives passes check.
template <typename Check>
bool VariantIs(const Drawings& d, std::uint32_t id, Check check) {
    PtQdrPropVariant value;
    value.setString(PT_W("held before"));
    return GetForgemontAppInfoProperty(d.forgemont(), id, value) && check(value);
}

const Row Rows[] = {
    {"VariantText", "UTC",
     [](const Drawings& d) {
         return VariantIs(d, 258, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindString &&
                    TextIs(v.getString(), "Forgemont Designer 12");
         });
     }},
    {"VariantLongText", "UTC",
     [](const Drawings& d) {
         return VariantIs(d, 306, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindString &&
                    WideString(v.getString()) == WideString(LongTextUnits, WideChar('x'));
         });
     }},
    {"VariantInt", "UTC",
     [](const Drawings& d) {
         return VariantIs(d, 300, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindInt && v.getInt() == -42;
         });
     }},
    {"VariantUInt", "UTC",
     [](const Drawings& d) {
         return VariantIs(d, 301, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindUInt && v.getUInt() == 4000000000u;
         });
     }},
    {"VariantDouble", "UTC",
     [](const Drawings& d) {
         return VariantIs(d, 302, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindDouble && v.getDouble() == 2.5;
         });
     }},
    {"VariantBool", "UTC",
     [](const Drawings& d) {
         return VariantIs(d, 303, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindBool && v.getBool();
         });
     }},
    {"VariantDateTimeUtc", "UTC",
     [](const Drawings& d) {
         return VariantIs(d, 304, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindTime && v.getTime() == SavedUtc;
         });
     }},
    {"VariantDateTimeTokyo", "JST-9",
     [](const Drawings& d) {
         return VariantIs(d, 304, [](const PtQdrPropVariant& v) {
             return v.kind() == PtQdrPropVariant::KindTime && v.getTime() == SavedUtc - 9 * 3600;
         });
     }},
    {"VariantAbsent", "UTC",
     [](const Drawings& d) {
         PtQdrPropVariant value;
         value.setString(PT_W("held before"));
         return !GetForgemontAppInfoProperty(d.forgemont(), 999, value) &&
                value.kind() == PtQdrPropVariant::KindEmpty;
     }},
    {"TextOfText", "UTC",
     [](const Drawings& d) {
         WideString text = PT_W("held before");
         return GetForgemontAppInfoProperty(d.forgemont(), 258, text) &&
                TextIs(text.c_str(), "Forgemont Designer 12");
     }},
    {"TextOfNumber", "UTC",
     [](const Drawings& d) {
         WideString text = PT_W("held before");
         return GetForgemontAppInfoProperty(d.forgemont(), 300, text) && text.empty();
     }},
    {"FileVersion", "UTC",
     [](const Drawings& d) {
         std::uint32_t major = 0;
         std::uint32_t minor = 0;
         WideString text;
         return GetForgemontFileVersion(d.forgemont(), major, minor, text) && major == 12 &&
                minor == 3 && TextIs(text.c_str(), "12.3.0.0007");
     }},
    {"IsForgemont", "UTC",
     [](const Drawings& d) {
         return IsForgemontQdrFile(d.forgemont()) && !IsForgemontQdrFile(d.marlin());
     }},
    {"IsMarlin", "UTC",
     [](const Drawings& d) {
         WideString marker;
         std::int32_t beforeDot = 0;
         std::int32_t afterDot = 0;
         return IsMarlinQdrFile(d.marlin(), marker, beforeDot, afterDot) &&
                TextIs(marker.c_str(), "Marlin Works") && beforeDot == 4 && afterDot == 2;
     }},
    {"FactsForgemont", "UTC",
     [](const Drawings& d) {
         QdrFileFacts facts;
         if (!GetQdrFileFacts(d.forgemont(), facts))
             return false;
         const std::vector<QdrFileFacts::Property>& listed = facts.forgemontProperties;
         const auto valueOf = [&](std::uint32_t id) -> const PtQdrPropVariant* {
             for (const QdrFileFacts::Property& property : listed) {
                 if (property.id == id)
                     return &property.value;
             }
             return nullptr;
         };
         const PtQdrPropVariant* saved = valueOf(304);
         const PtQdrPropVariant* longText = valueOf(306);
         // Every property of the drawing is listed but the named one: 8.
         return facts.opened && facts.version == 8 && facts.extension && facts.forgemont &&
                facts.fileVersion && facts.major == 12 && facts.minor == 3 &&
                TextIs(facts.versionText.c_str(), "12.3.0.0007") && !facts.marlin &&
                listed.size() == 8 && saved != nullptr &&
                saved->kind() == PtQdrPropVariant::KindTime && saved->getTime() == SavedUtc &&
                longText != nullptr &&
                WideString(longText->getString()) == WideString(LongTextUnits, WideChar('x')) &&
                facts.setGuids.size() == 1 &&
                std::memcmp(&facts.setGuids[0], &Fixture::ForgemontSet, sizeof(GUID)) == 0;
     }},
    {"FactsMarlin", "UTC",
     [](const Drawings& d) {
         QdrFileFacts facts;
         return GetQdrFileFacts(d.marlin(), facts) && facts.marlin &&
                TextIs(facts.marlinMarker.c_str(), "Marlin Works") && facts.marlinPairWritten &&
                facts.beforeDot == 4 && facts.afterDot == 2 && !facts.forgemont &&
                !facts.fileVersion && facts.forgemontProperties.empty();
     }},
    {"IsExtension", "UTC",
     [](const Drawings& d) {
         return IsPlotraneExtension(d.forgemont()) && !IsPlotraneExtension(PT_W("x.qd"));
     }},
    {"ForgemontGuid", "UTC",
     [](const Drawings&) {
         return std::memcmp(&GuidForgemontQDR(), &Fixture::ForgemontSet, sizeof(GUID)) == 0;
     }},
    {"FactsForgemontTokyo", "JST-9",
     [](const Drawings& d) {
         QdrFileFacts facts;
         if (!GetQdrFileFacts(d.forgemont(), facts) || !facts.forgemont || !facts.fileVersion ||
             !TextIs(facts.versionText.c_str(), "12.3.0.0007") ||
             facts.forgemontProperties.size() != 8)
             return false;
         const QdrFileFacts::Property& saved = facts.forgemontProperties[6];
         return saved.id == 304 && saved.value.getTime() == SavedUtc - 9 * 3600;
     }},
    // No full library lies beside this program: each bridge call looks for it and fails.
    {"LoadFullLibrary", "UTC", [](const Drawings&) { return LoadFullLibrary() == nullptr; }},
    {"OpenRootStorage", "UTC",
     [](const Drawings& d) {
         IStorage* storage = nullptr;
         return OpenRootStorage(d.forgemont(), false, storage) == ResultFail;
     }},
    {"ForceCommit", "UTC",
     [](const Drawings& d) { return ForceCommit(d.forgemont(), nullptr) == ResultFail; }},
    {"GetQdrDependents", "UTC",
     [](const Drawings& d) {
         std::vector<WideString> dependents;
         return GetQdrDependents(d.forgemont(), dependents, 0) == ResultFail;
     }},
    {"GetQdrPreviewBitmap", "UTC",
     [](const Drawings& d) {
         return GetQdrPreviewBitmap(d.forgemont(), nullptr, nullptr) == ResultFail;
     }},
};

// How one call with the k-th allocation failing ended.
struct Attempt {
    bool injected = false;   // the call asked for a k-th allocation
    bool right = false;      // it returned, with the right answer
    bool badAlloc = false;   // std::bad_alloc reached the caller
    bool other = false;      // any other exception reached the caller
    long long outstanding = 0;
};

Attempt CallFailing(const Row& row, const Drawings& drawings, std::size_t failAt) {
    Attempt attempt;
    const AllocationWindow window(failAt);
    try {
        attempt.right = row.call(drawings);
    } catch (const std::bad_alloc&) {
        attempt.badAlloc = true;
    } catch (...) {
        attempt.other = true;
    }
    attempt.injected = window.injected();
    attempt.outstanding = window.outstanding();
    return attempt;
}

class AllocationFailure : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { drawings_ = new Drawings(); }
    static void TearDownTestSuite() {
        delete drawings_;
        drawings_ = nullptr;
    }
    static Drawings* drawings_;
};

Drawings* AllocationFailure::drawings_ = nullptr;

TEST_P(AllocationFailure, EveryAllocationOfOneCall) {
    const Row& row = GetParam();
    const TestSupport::ScopedTimeZone zone(row.zone);
    // A first call in full: what the library sets up once (and the first exception of a
    // process, which on Windows opens handles for good) is out of the way of the counts.
    ASSERT_TRUE(row.call(*drawings_)) << "the call without failures";
    const std::size_t handles = Fixture::CountOpenHandles();

    std::size_t failAt = 1;
    for (;; ++failAt) {
        const Attempt attempt = CallFailing(row, *drawings_, failAt);
        EXPECT_EQ(Fixture::CountOpenHandles(), handles) << "allocation " << failAt;
        EXPECT_EQ(attempt.outstanding, 0) << "blocks kept after allocation " << failAt << " failed";
        if (!attempt.injected) {
            EXPECT_TRUE(attempt.right) << "the call that needed fewer than " << failAt
                                       << " allocations";
            break;
        }
        const char* ending = attempt.other   ? "another exception"
                             : attempt.right ? "the right answer, as if nothing failed"
                                             : "a wrong answer";
        EXPECT_TRUE(attempt.badAlloc) << "allocation " << failAt << " failed: " << ending;
        EXPECT_TRUE(row.call(*drawings_)) << "the call after allocation " << failAt << " failed";
        if (testing::Test::HasFailure())
            break;
    }
    // The figures of the run, for the record.
    RecordProperty("allocations", static_cast<int>(failAt - 1));
    std::printf("[ figures  ] %s: %zu allocations, each failed in turn\n", row.name, failAt - 1);
}

INSTANTIATE_TEST_SUITE_P(Exports, AllocationFailure, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace PtIOLite
