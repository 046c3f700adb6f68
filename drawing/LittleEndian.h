// LittleEndian.h - reads the little-endian integer fields of drawing files, whatever the machine.
#ifndef PTIOLITE_DRAWING_LITTLEENDIAN_H
#define PTIOLITE_DRAWING_LITTLEENDIAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace PtIOLite {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool HostIsLittleEndian = false;
#else
constexpr bool HostIsLittleEndian = true;
#endif

// The unsigned integer stored little-endian in the sizeof(T) bytes at field. The bytes are
// copied out first, so the field may sit at any alignment. On a little-endian machine the copy
// is the value, one load: the compilers do not always see that in the assembly byte by byte,
// which then costs a dozen instructions for every field of every entry.
template <typename T>
T LoadLittleEndian(const unsigned char* field) noexcept {
    static_assert(std::is_unsigned<T>::value, "fields are read as unsigned numbers");
    if constexpr (HostIsLittleEndian) {
        T value;
        std::memcpy(&value, field, sizeof(T));
        return value;
    } else {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, field, sizeof(T));
        T value = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            value = static_cast<T>((value << 8) | bytes[i]);
        return value;
    }
}

// Puts count 16-bit units, copied into units as the file stores them (little-endian), into the
// machine's own order. Nothing to do on a little-endian machine, so that a text can be read
// straight into its string there.
template <typename Unit>
void StoredUnitsToHost(Unit* units, std::size_t count) noexcept {
    static_assert(sizeof(Unit) == 2, "a stored unit fills one Unit");
    if constexpr (!HostIsLittleEndian) {
        for (std::size_t i = 0; i < count; ++i)
            units[i] = static_cast<Unit>(
                LoadLittleEndian<std::uint16_t>(reinterpret_cast<const unsigned char*>(units + i)));
    }
}

// True when width bytes at offset lie inside a buffer of size bytes; never overflows.
constexpr bool FieldInside(std::size_t offset, std::size_t width, std::size_t size) noexcept {
    return offset <= size && width <= size - offset;
}

// The field of type T at offset in the size bytes at data, or 0 when it does not lie inside them.
template <typename T>
T ReadLittleEndianAt(const unsigned char* data, std::size_t size, std::size_t offset) noexcept {
    return FieldInside(offset, sizeof(T), size) ? LoadLittleEndian<T>(data + offset) : T(0);
}

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_LITTLEENDIAN_H
