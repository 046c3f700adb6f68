// Tests of the property value variant: kinds, accessors, equality, move and text ownership.
// Releasing a text twice or never is caught by the sanitizer build, which runs these same tests.
#include "PtIOLite.h"

#include "support/VirtualMemory.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace PtIOLite {
namespace {

using V = PtQdrPropVariant;
using Fill = std::function<void(V&)>;

Fill Text(const WideChar* text) {
    return [text](V& v) { v.setString(text); };
}
Fill Double(double d) {
    return [d](V& v) { v.setDouble(d); };
}

TEST(PtQdrPropVariant, DefaultIsEmptyAndEveryAccessorGivesItsNeutralValue) {
    const V v;
    EXPECT_EQ(v.kind(), 0u);
    EXPECT_EQ(v.getDouble(), 0.0);
    EXPECT_FALSE(v.getBool());
    EXPECT_EQ(v.getInt(), 0);
    EXPECT_EQ(v.getUInt(), 0u);
    EXPECT_EQ(v.getTime(), 0);
    ASSERT_NE(v.getString(), nullptr);
    EXPECT_EQ(v.getString()[0], 0);
}

TEST(PtQdrPropVariant, EachSetterGivesItsKindAndOnlyItsOwnAccessorAnswers) {
    struct Case {
        const char* setter;
        Fill fill;
        std::uint32_t kind;
        double d;
        bool b;
        std::int32_t i;
        std::uint32_t u;
        std::int64_t t;
        WideString s;
    };
    const Case cases[] = {
        // The kind codes are those of the Windows property-variant types.
        {"setDouble", Double(-2.5), 5, -2.5, false, 0, 0, 0, PT_W("")},
        {"setBool", [](V& v) { v.setBool(true); }, 11, 0.0, true, 0, 0, 0, PT_W("")},
        {"setInt", [](V& v) { v.setInt(-7); }, 22, 0.0, false, -7, 0, 0, PT_W("")},
        {"setUInt", [](V& v) { v.setUInt(4294967295u); }, 23, 0.0, false, 0, 4294967295u, 0, PT_W("")},
        {"setTime", [](V& v) { v.setTime(-1); }, 64, 0.0, false, 0, 0, -1, PT_W("")},
        {"setString", Text(PT_W("Plotrane")), 31, 0.0, false, 0, 0, 0, PT_W("Plotrane")},
    };
    for (const Case& c : cases) {
        // From a text, so that every setter also replaces an owned text.
        V v;
        v.setString(PT_W("old"));
        c.fill(v);
        EXPECT_EQ(v.kind(), c.kind) << c.setter;
        EXPECT_EQ(v.getDouble(), c.d) << c.setter;
        EXPECT_EQ(v.getBool(), c.b) << c.setter;
        EXPECT_EQ(v.getInt(), c.i) << c.setter;
        EXPECT_EQ(v.getUInt(), c.u) << c.setter;
        EXPECT_EQ(v.getTime(), c.t) << c.setter;
        EXPECT_EQ(WideString(v.getString()), c.s) << c.setter;
    }
}

TEST(PtQdrPropVariant, SetStringOwnsACopy) {
    WideChar text[] = PT_W("part");
    V v;
    v.setString(text);
    EXPECT_NE(v.getString(), text);
    text[0] = 'c';
    EXPECT_EQ(WideString(v.getString()), PT_W("part"));

    // An empty text is a two-byte buffer holding the terminator.
    v.setString(PT_W(""));
    EXPECT_EQ(v.kind(), V::KindString);
    EXPECT_EQ(v.getString()[0], 0);

    // The variant's own text may be passed: the copy is made before the old text goes.
    v.setString(PT_W("own"));
    v.setString(v.getString());
    EXPECT_EQ(WideString(v.getString()), PT_W("own"));
}

// A text given with its length, as it lies in the bytes read: the copy holds its units up to the
// length or up to its first unit 0, whichever comes first, and a terminator.
TEST(PtQdrPropVariant, SetStringOfALengthCopiesUpToItsFirstZero) {
    const WideChar part[] = {'p', 'a', 'r', 't', 0, 'r', 'e', 's', 't'};
    const WideChar letters[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0, 'k'};
    const struct {
        const WideChar* text;
        std::size_t length;
        const WideChar* copied;
    } cases[] = {{part, 9, PT_W("part")},         {part, 4, PT_W("part")},
                 {part, 2, PT_W("pa")},           {part, 0, PT_W("")},
                 {letters, 11, PT_W("abcdefghi")}, {letters, 8, PT_W("abcdefgh")},
                 {letters + 1, 10, PT_W("bcdefghi")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        V v;
        v.setInt(3);
        v.setString(c.text, c.length);
        EXPECT_EQ(v.kind(), V::KindString);
        EXPECT_EQ(WideString(v.getString()), c.copied);
    }
    V own;
    own.setString(PT_W("own"));
    own.setString(own.getString(), 2);
    EXPECT_EQ(WideString(own.getString()), PT_W("ow"));
}

// A text held lends its storage to a text of a length that fits it, and is not kept for one much
// shorter: a caller asking for text after text with one variant allocates for none of them, and
// holds no more than about twice a text's size.
TEST(PtQdrPropVariant, SetStringOfALengthWritesIntoTheTextHeldWhereItFits) {
    const WideString shorter = PT_W("Forgemont");
    const WideString same = PT_W("Designer 12");
    const WideString longer = PT_W("Forgemont Designer 12");
    const struct {
        const char* why;
        const WideString& held;
        const WideString& text;
        bool inPlace;
    } cases[] = {
        {"a shorter text", longer, shorter, true},
        {"one of the same length", same, same, true},
        {"a longer text", shorter, longer, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        V v;
        v.setString(c.held.c_str());
        const WideChar* storage = v.getString();
        v.setString(c.text.data(), c.text.size());
        EXPECT_EQ(WideString(v.getString()), c.text);
        if (c.inPlace) {
            EXPECT_EQ(v.getString(), storage);
        }
    }

    // Storage of a long text is released for a short one: the new copy is made while the old
    // text is still held, so it lies elsewhere.
    V v;
    const WideString many(200, u'x');
    v.setString(many.c_str());
    const WideChar* storage = v.getString();
    v.setString(shorter.data(), shorter.size());
    EXPECT_EQ(WideString(v.getString()), shorter);
    EXPECT_NE(v.getString(), storage);

    // Units of the variant's own text, also where they overlap the place they go to.
    v.setString(PT_W("abcdefgh"));
    storage = v.getString();
    v.setString(v.getString() + 2, 5);
    EXPECT_EQ(WideString(v.getString()), PT_W("cdefg"));
    EXPECT_EQ(v.getString(), storage);

    // A variant of another kind holds no text to lend.
    v.setInt(7);
    v.setString(shorter.data(), shorter.size());
    EXPECT_EQ(v.kind(), V::KindString);
    EXPECT_EQ(WideString(v.getString()), shorter);
}

TEST(PtQdrPropVariant, EqualityNeedsTheSameKindAndPayload) {
    const double epsilon = std::numeric_limits<double>::epsilon();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* why;
        Fill a;
        Fill b;
        bool equal;
    };
    const Case cases[] = {
        {"two distinct default variants", [](V&) {}, [](V&) {}, false},
        {"int and uint holding 5", [](V& v) { v.setInt(5); }, [](V& v) { v.setUInt(5); }, false},
        {"int 5 and int 5", [](V& v) { v.setInt(5); }, [](V& v) { v.setInt(5); }, true},
        {"int 5 and int 6", [](V& v) { v.setInt(5); }, [](V& v) { v.setInt(6); }, false},
        {"uint 7 and uint 7", [](V& v) { v.setUInt(7); }, [](V& v) { v.setUInt(7); }, true},
        {"0.0 and 1e-17", Double(0.0), Double(1e-17), true},
        {"+0.0 and -0.0", Double(0.0), Double(-0.0), true},
        {"1.0 and 1.0 + 2^-52", Double(1.0), Double(1.0 + epsilon), false},
        {"1000.0 and the next double", Double(1000.0), Double(std::nextafter(1000.0, 2000.0)), false},
        {"0.0 and 2^-52", Double(0.0), Double(epsilon), false},
        {"NaN and NaN", Double(nan), Double(nan), false},
        {"true and true", [](V& v) { v.setBool(true); }, [](V& v) { v.setBool(true); }, true},
        {"true and false", [](V& v) { v.setBool(true); }, [](V& v) { v.setBool(false); }, false},
        {"time and time", [](V& v) { v.setTime(1677715200); }, [](V& v) { v.setTime(1677715200); }, true},
        {"time and other time", [](V& v) { v.setTime(0); }, [](V& v) { v.setTime(-1); }, false},
        {"same texts", Text(PT_W("Forgemont")), Text(PT_W("Forgemont")), true},
        {"text and its proper prefix", Text(PT_W("Forgemont")), Text(PT_W("Forge")), false},
        {"proper prefix and text", Text(PT_W("Forge")), Text(PT_W("Forgemont")), false},
        {"texts differing in letter case", Text(PT_W("Forgemont")), Text(PT_W("forgemont")), false},
        {"two empty texts", Text(PT_W("")), Text(PT_W("")), true},
        {"text 5 and int 5", Text(PT_W("5")), [](V& v) { v.setInt(5); }, false},
    };
    for (const Case& c : cases) {
        V a;
        V b;
        c.a(a);
        c.b(b);
        EXPECT_EQ(a == b, c.equal) << c.why;
        EXPECT_EQ(b == a, c.equal) << c.why;
        EXPECT_EQ(a != b, !c.equal) << c.why;
        // Whatever it holds, a variant is equal to itself, a default one and a NaN included.
        EXPECT_TRUE(a == a) << c.why;
    }
}

TEST(PtQdrPropVariant, MovingAnEqualTextChangesNeitherSide) {
    V source;
    source.setString(PT_W("same"));
    V target;
    target.setString(PT_W("same"));
    const WideChar* sourceText = source.getString();
    const WideChar* targetText = target.getString();
    target = std::move(source);
    EXPECT_EQ(target.getString(), targetText);
    EXPECT_EQ(source.kind(), V::KindString);
    EXPECT_EQ(source.getString(), sourceText);
}

TEST(PtQdrPropVariant, MovingTransfersTheTextAndEmptiesTheSource) {
    struct Case {
        const char* target;
        Fill fill;
    };
    const Case cases[] = {
        {"a different text", Text(PT_W("other"))},
        {"an int", [](V& v) { v.setInt(3); }},
        {"an empty variant", [](V&) {}},
    };
    for (const Case& c : cases) {
        V source;
        source.setString(PT_W("moved"));
        const WideChar* text = source.getString();
        V target;
        c.fill(target);
        target = std::move(source);
        EXPECT_EQ(target.kind(), V::KindString) << c.target;
        EXPECT_EQ(target.getString(), text) << c.target;   // the same buffer, not a copy
        EXPECT_EQ(source.kind(), V::KindEmpty) << c.target;
        EXPECT_EQ(source.getString()[0], 0) << c.target;
    }
}

TEST(PtQdrPropVariant, MovingADefaultVariantInEmptiesTheTarget) {
    // This is how a caller's variant is emptied before a query.
    V target;
    target.setString(PT_W("caller's"));
    target = V();
    EXPECT_EQ(target.kind(), V::KindEmpty);
    EXPECT_EQ(target.getString()[0], 0);

    target.setDouble(2.5);
    target = V();
    EXPECT_EQ(target.kind(), V::KindEmpty);
    EXPECT_EQ(target.getDouble(), 0.0);
}

TEST(PtQdrPropVariant, MovingIntoItselfChangesNothing) {
    V v;
    v.setString(PT_W("self"));
    const WideChar* text = v.getString();
    V& alias = v;
    v = std::move(alias);
    EXPECT_EQ(v.kind(), V::KindString);
    EXPECT_EQ(v.getString(), text);
    EXPECT_EQ(WideString(v.getString()), PT_W("self"));
}

TEST(PtQdrPropVariant, MoveConstructionTakesKindAndPayload) {
    V source;
    source.setString(PT_W("built"));
    const WideChar* text = source.getString();
    V built(std::move(source));
    EXPECT_EQ(built.kind(), V::KindString);
    EXPECT_EQ(built.getString(), text);
    EXPECT_EQ(source.kind(), V::KindEmpty);

    V number;
    number.setUInt(23);
    V moved(std::move(number));
    EXPECT_EQ(moved.getUInt(), 23u);
    EXPECT_EQ(number.kind(), V::KindEmpty);
}

TEST(PtQdrPropVariantLimits, ATextBeyondTheLimitThrowsLengthErrorAndChangesNothing) {
    // 2048 chunks of 524288 units: 1073741824 units, two more than a variant holds, in one
    // megabyte of memory. The count stops one unit past the limit.
    const TestSupport::RepeatedText huge(2048);
    ASSERT_NE(huge.text(), nullptr);
    ASSERT_GT(huge.units(), V::MaxTextUnits);
    V v;
    v.setInt(5);
    EXPECT_THROW(v.setString(huge.text()), std::length_error);
    EXPECT_THROW(v.setString(huge.text(), huge.units()), std::length_error);
    EXPECT_EQ(v.kind(), V::KindInt);
    EXPECT_EQ(v.getInt(), 5);
}

TEST(PtQdrPropVariantLimits, AHeapWithoutRoomThrowsBadAllocAndChangesNothing) {
    if (!TestSupport::AddressSpaceHog::Available())
        GTEST_SKIP() << "the address space cannot be exhausted cheaply on this target";
    const TestSupport::RepeatedText text(16);   // a copy of 16 MiB
    ASSERT_NE(text.text(), nullptr);
    V v;
    v.setString(PT_W("kept"));
    EXPECT_EQ(TestSupport::RunWithoutHeapRoom([&] { v.setString(text.text()); }),
              TestSupport::HeapOutcome::BadAlloc);
    EXPECT_EQ(WideString(v.getString()), PT_W("kept"));

    // With room again, the same copy is made.
    v.setString(text.text());
    EXPECT_EQ(std::char_traits<WideChar>::length(v.getString()), text.units());
}

} // namespace
} // namespace PtIOLite
