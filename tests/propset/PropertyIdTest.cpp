// Tests of the identifier of a sought property: named by default, numeric once given a number.
#include "propset/PropertyId.h"

#include "support/VirtualMemory.h"
#include "support/WideLiteral.h"

#include <gtest/gtest.h>

namespace PtIOLite {
namespace {

TEST(PropertyId, DefaultIsNamedWithoutAName) {
    const PropertyId id;
    EXPECT_EQ(id.kind(), PropertyId::Named);
    EXPECT_EQ(id.kind(), 0u);
    EXPECT_EQ(id.name(), nullptr);
    EXPECT_EQ(id.number(), 0u);   // a default identifier is not numeric identifier 0
}

TEST(PropertyId, SetNumberMakesItNumeric) {
    PropertyId id;
    id.setNumber(258);
    EXPECT_EQ(id.kind(), PropertyId::Numeric);
    EXPECT_EQ(id.kind(), 1u);
    EXPECT_EQ(id.number(), 258u);
    EXPECT_EQ(id.name(), nullptr);
    id.setNumber(4294967295u);
    EXPECT_EQ(id.number(), 4294967295u);
}

TEST(PropertyId, SetNameOwnsACopyThatSetNumberReleases) {
    WideChar name[] = PT_W("Title");
    PropertyId id;
    id.setName(name);
    name[0] = 'x';
    EXPECT_EQ(id.kind(), PropertyId::Named);
    ASSERT_NE(id.name(), nullptr);
    EXPECT_EQ(WideString(id.name()), PT_W("Title"));
    EXPECT_EQ(id.number(), 0u);

    id.setName(PT_W("Author"));   // replaces the first name
    EXPECT_EQ(WideString(id.name()), PT_W("Author"));
    id.setNumber(7);              // releases it
    EXPECT_EQ(id.name(), nullptr);
    id.setName(nullptr);          // named again, without a name
    EXPECT_EQ(id.kind(), PropertyId::Named);
    EXPECT_EQ(id.name(), nullptr);
}

TEST(PropertyId, SetNameWithoutHeapRoomThrowsBadAllocAndChangesNothing) {
    if (!TestSupport::AddressSpaceHog::Available())
        GTEST_SKIP() << "the address space cannot be exhausted cheaply on this target";
    const TestSupport::RepeatedText name(16);   // a copy of 16 MiB
    ASSERT_NE(name.text(), nullptr);
    PropertyId id;
    id.setName(PT_W("kept"));
    EXPECT_EQ(TestSupport::RunWithoutHeapRoom([&] { id.setName(name.text()); }),
              TestSupport::HeapOutcome::BadAlloc);
    EXPECT_EQ(WideString(id.name()), PT_W("kept"));
    id.setName(name.text());
    EXPECT_EQ(std::char_traits<WideChar>::length(id.name()), name.units());
}

} // namespace
} // namespace PtIOLite
