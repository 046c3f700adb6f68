// CInterface.h - what the functions of the C interface share: the exception guard, the path and
// text conversions, and the one-allocation blocks that hand lists to a C caller.
#ifndef PTIOLITE_LITE_CINTERFACE_H
#define PTIOLITE_LITE_CINTERFACE_H

#include "PtIOLite.h"
#include "PtIOLiteC.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace PtIOLite::CInterface {

static_assert(sizeof(PtIOLiteChar) == sizeof(WideChar), "both interfaces carry UTF-16 units");
static_assert(sizeof(PtIOLiteGuid) == sizeof(GUID), "a GUID is 16 bytes in both interfaces");

// The kind codes are the same numbers in both interfaces.
static_assert(std::uint32_t{PTIOLITE_KIND_EMPTY} == PtQdrPropVariant::KindEmpty &&
                  std::uint32_t{PTIOLITE_KIND_DOUBLE} == PtQdrPropVariant::KindDouble &&
                  std::uint32_t{PTIOLITE_KIND_BOOL} == PtQdrPropVariant::KindBool &&
                  std::uint32_t{PTIOLITE_KIND_INT} == PtQdrPropVariant::KindInt &&
                  std::uint32_t{PTIOLITE_KIND_UINT} == PtQdrPropVariant::KindUInt &&
                  std::uint32_t{PTIOLITE_KIND_STRING} == PtQdrPropVariant::KindString &&
                  std::uint32_t{PTIOLITE_KIND_TIME} == PtQdrPropVariant::KindTime,
              "the kinds are PtQdrPropVariant's");

// Runs body and turns every exception into a result code, so that none reaches a C caller.
template <typename Body> PtIOLiteResult Guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return PTIOLITE_ERROR_NO_MEMORY;
    } catch (const std::length_error&) {
        // A size that the standard library or the interface's 32-bit counts cannot hold.
        return PTIOLITE_ERROR_NO_MEMORY;
    } catch (...) {
        return PTIOLITE_ERROR_EXCEPTION;
    }
}

// The caller's path as the C++ exports take it. Where both interfaces use the same unit type
// (Windows) it is passed as it is; elsewhere the units are copied into text, since uint16_t and
// char16_t are distinct types that may not alias. A null path stays null.
template <typename Unit> const WideChar* WidePath(const Unit* path, WideString& text) {
    if constexpr (std::is_same_v<Unit, WideChar>) {
        return path;
    } else {
        if (path == nullptr)
            return nullptr;
        std::size_t units = 0;
        while (path[units] != 0)
            ++units;
        text.resize(units);
        std::memcpy(text.data(), path, units * sizeof(WideChar));
        return text.c_str();
    }
}

// A count or length as the interface carries it. A length must leave room for the terminator in
// a 32-bit capacity.
inline std::uint32_t ToCount(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("count does not fit 32 bits");
    return static_cast<std::uint32_t>(count);
}
inline std::uint32_t ToLength(std::size_t units) {
    if (units >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text length does not fit 32 bits");
    return static_cast<std::uint32_t>(units);
}

// The value without its text; the variant's accessors give 0 for every kind but its own.
inline PtIOLiteValue ToCValue(const PtQdrPropVariant& value) {
    PtIOLiteValue out{};
    out.kind = value.kind();
    out.boolValue = value.getBool() ? 1 : 0;
    out.intValue = value.getInt();
    out.uintValue = value.getUInt();
    out.doubleValue = value.getDouble();
    out.timeValue = value.getTime();
    return out;
}

inline PtIOLiteGuid ToCGuid(const GUID& guid) {
    PtIOLiteGuid out;
    out.Data1 = guid.Data1;
    out.Data2 = guid.Data2;
    out.Data3 = guid.Data3;
    std::memcpy(out.Data4, guid.Data4, sizeof out.Data4);
    return out;
}

// One allocation that holds a structure handed to a C caller followed by everything it points
// to, so that one call releases it all. Room is reserved first, piece by piece; then the block is
// allocated and the pieces are built at their offsets. The structure handed out is the first
// piece, so its address is the block's.
class HandOutBlock {
public:
    HandOutBlock() = default;
    HandOutBlock(const HandOutBlock&) = delete;
    HandOutBlock& operator=(const HandOutBlock&) = delete;
    ~HandOutBlock() { ::operator delete(base_); }

    // Room for count objects of T; gives their offset.
    template <typename T> std::size_t reserve(std::size_t count) {
        const std::size_t start = (bytes_ + alignof(T) - 1) / alignof(T) * alignof(T);
        if (start < bytes_ || count > (std::numeric_limits<std::size_t>::max() - start) / sizeof(T))
            throw std::length_error("hand-out block too large");
        bytes_ = start + count * sizeof(T);
        return start;
    }
    std::size_t reserveText(std::basic_string_view<WideChar> text) {
        ToLength(text.size());
        return reserve<PtIOLiteChar>(text.size() + 1);
    }
    std::vector<std::size_t> reserveTexts(const std::vector<WideString>& texts) {
        std::vector<std::size_t> offsets;
        offsets.reserve(texts.size());
        for (const WideString& text : texts)
            offsets.push_back(reserveText(text));
        return offsets;
    }

    void allocate() { base_ = static_cast<unsigned char*>(::operator new(bytes_)); }

    // Builds count value-initialised objects of T at offset.
    template <typename T> T* build(std::size_t offset, std::size_t count) {
        T* first = reinterpret_cast<T*>(base_ + offset);
        for (std::size_t i = 0; i < count; ++i)
            new (first + i) T{};
        return first;
    }
    const PtIOLiteChar* putText(std::size_t offset, std::basic_string_view<WideChar> text) {
        PtIOLiteChar* units = build<PtIOLiteChar>(offset, text.size() + 1);
        std::memcpy(units, text.data(), text.size() * sizeof(PtIOLiteChar));
        return units;
    }

    // Hands the block to the caller, who releases it through Release.
    void* release() noexcept {
        void* block = base_;
        base_ = nullptr;
        return block;
    }
    static void Release(void* block) noexcept { ::operator delete(block); }

private:
    std::size_t bytes_ = 0;
    unsigned char* base_ = nullptr;
};

} // namespace PtIOLite::CInterface

#endif // PTIOLITE_LITE_CINTERFACE_H
