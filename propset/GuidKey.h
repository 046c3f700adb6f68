// GuidKey.h - a property set's GUID as the 16 bytes a drawing file stores, read from them and
// turned into them, for equality and order: the one place that knows the stored byte order.
#ifndef PTIOLITE_PROPSET_GUIDKEY_H
#define PTIOLITE_PROPSET_GUIDKEY_H

#include "PtIOLiteTypes.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace PtIOLite {

using GuidBytes = std::array<unsigned char, 16>;

// The GUID in stored order: Data1, Data2 and Data3 little-endian, then Data4. Built from the
// fields, not from the object's memory, so that the order is the same on every machine.
inline GuidBytes StoredGuidBytes(const GUID& g) noexcept {
    const std::uint32_t d1 = g.Data1;
    const std::uint16_t d2 = g.Data2;
    const std::uint16_t d3 = g.Data3;
    GuidBytes b{};
    b[0] = static_cast<unsigned char>(d1);
    b[1] = static_cast<unsigned char>(d1 >> 8);
    b[2] = static_cast<unsigned char>(d1 >> 16);
    b[3] = static_cast<unsigned char>(d1 >> 24);
    b[4] = static_cast<unsigned char>(d2);
    b[5] = static_cast<unsigned char>(d2 >> 8);
    b[6] = static_cast<unsigned char>(d3);
    b[7] = static_cast<unsigned char>(d3 >> 8);
    std::memcpy(b.data() + 8, g.Data4, 8);
    return b;
}

// The GUID of 16 stored bytes: Data1, Data2 and Data3 little-endian, then Data4 as stored.
inline GUID GuidOfStoredBytes(const unsigned char* stored) noexcept {
    const auto byte = [stored](int i) { return static_cast<std::uint32_t>(stored[i]); };
    GUID guid{};
    guid.Data1 = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    guid.Data2 = static_cast<std::uint16_t>(byte(4) | byte(5) << 8);
    guid.Data3 = static_cast<std::uint16_t>(byte(6) | byte(7) << 8);
    std::memcpy(guid.Data4, stored + 8, sizeof guid.Data4);
    return guid;
}

// Negative, zero or positive as a orders before, with or after b: the stored bytes compared as
// unsigned bytes from the first on.
inline int CompareGuids(const GUID& a, const GUID& b) noexcept {
    const GuidBytes x = StoredGuidBytes(a);
    const GuidBytes y = StoredGuidBytes(b);
    return std::memcmp(x.data(), y.data(), x.size());
}

// Two GUIDs are the same set when all 16 bytes are equal, which is when their fields are equal:
// compared field by field, without building the stored bytes, since a block read compares every
// entry's GUID.
inline bool SameGuid(const GUID& a, const GUID& b) noexcept {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

// Ordering of set GUIDs in a table.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const noexcept { return CompareGuids(a, b) < 0; }
};

} // namespace PtIOLite

#endif // PTIOLITE_PROPSET_GUIDKEY_H
