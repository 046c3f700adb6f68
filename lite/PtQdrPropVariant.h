// PtQdrPropVariant.h - the value of one property of a drawing's property set, as the queries give
// it, and a property with its number.
#ifndef PTIOLITE_PTQDRPROPVARIANT_H
#define PTIOLITE_PTQDRPROPVARIANT_H

#include "PtIOLiteTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace PtIOLite {

// The value of one property: empty, or a double, boolean, signed or unsigned 32-bit integer,
// text or time (seconds since 1970-01-01 00:00:00 UTC). Everything is inline so that a variant
// filled inside the library is released by the host's own code. A text lives on the C runtime's
// heap (malloc/free), never on the allocator that serves objects.
//
// Accessors asked of another kind than the one held give a neutral value: 0, 0.0, false, or an
// empty text for getString.
class PtQdrPropVariant {
public:
    // Kind codes: the numbers of the Windows property-variant type enumeration.
    enum Kind : std::uint32_t {
        KindEmpty = 0,     // VT_EMPTY
        KindDouble = 5,    // VT_R8
        KindBool = 11,     // VT_BOOL, payload one byte, 1 or 0
        KindInt = 22,      // VT_INT
        KindUInt = 23,     // VT_UINT
        KindString = 31,   // VT_LPWSTR, an owned zero-terminated text
        KindTime = 64,     // VT_FILETIME code, payload seconds since 1970 (not 100 ns units)
    };

    // The longest text a variant holds: its byte size with the terminator must fit a signed
    // 32-bit number.
    static constexpr std::size_t MaxTextUnits = 1073741822;

    PtQdrPropVariant() noexcept { clearPayload(); }
    ~PtQdrPropVariant() { releaseText(); }

    PtQdrPropVariant(const PtQdrPropVariant&) = delete;
    PtQdrPropVariant& operator=(const PtQdrPropVariant&) = delete;

    // Takes the other variant's kind and payload (and text); the other is left empty.
    PtQdrPropVariant(PtQdrPropVariant&& other) noexcept : kind_(other.kind_), value_(other.value_) {
        other.kind_ = KindEmpty;
        other.clearPayload();
    }

    // Moving a variant that compares equal (itself included) changes neither side; otherwise the
    // old text is released, this takes the other's kind and payload and the other is left empty.
    PtQdrPropVariant& operator=(PtQdrPropVariant&& other) noexcept {
        if (*this == other)
            return *this;
        releaseText();
        kind_ = other.kind_;
        value_ = other.value_;
        other.kind_ = KindEmpty;
        other.clearPayload();
        return *this;
    }

    // Same object: equal. Otherwise equal only for the same kind and payload; doubles within an
    // absolute 2^-52 of each other; texts by their code units. Empty variants equal nothing else.
    bool operator==(const PtQdrPropVariant& other) const noexcept {
        if (this == &other)
            return true;
        if (kind_ != other.kind_)
            return false;
        switch (kind_) {
        case KindInt:
            return value_.i == other.value_.i;
        case KindUInt:
            return value_.u == other.value_.u;
        case KindDouble: {
            const double diff = value_.d - other.value_.d;
            return (diff < 0 ? -diff : diff) < 2.220446049250313e-16;
        }
        case KindBool:
            return value_.b == other.value_.b;
        case KindTime:
            return value_.t == other.value_.t;
        case KindString: {
            const WideChar* a = value_.s;
            const WideChar* b = other.value_.s;
            while (*a != 0 && *a == *b) {
                ++a;
                ++b;
            }
            return *a == *b;
        }
        default:
            return false;
        }
    }
    bool operator!=(const PtQdrPropVariant& other) const noexcept { return !(*this == other); }

    void setDouble(double v) noexcept {
        releaseText();
        clearPayload();
        value_.d = v;
        kind_ = KindDouble;
    }
    void setBool(bool v) noexcept {
        releaseText();
        clearPayload();
        value_.b = v ? 1 : 0;
        kind_ = KindBool;
    }
    void setInt(std::int32_t v) noexcept {
        releaseText();
        clearPayload();
        value_.i = v;
        kind_ = KindInt;
    }
    void setUInt(std::uint32_t v) noexcept {
        releaseText();
        clearPayload();
        value_.u = v;
        kind_ = KindUInt;
    }
    void setTime(std::int64_t v) noexcept {
        releaseText();
        clearPayload();
        value_.t = v;
        kind_ = KindTime;
    }

    // Owns a copy of the zero-terminated text. Throws std::length_error for a text longer than
    // MaxTextUnits and std::bad_alloc when the heap has no room; the variant is then unchanged.
    // The copy is made before the old text is released, so a variant's own text may be passed.
    void setString(const WideChar* text) { adoptText(CopyText(text)); }

    // The same for the text of length units at text, which ends early at its first unit 0 if
    // it holds one: a text that is not zero-terminated where it lies. A text that the variant
    // holds already lends its storage where that has room for the new one, so that a caller
    // who asks for text after text with one variant does not allocate for each; storage much
    // larger than the new text needs is released instead, so no more than about twice a text's
    // size is kept for it. The units may lie in the variant's own text.
    void setString(const WideChar* text, std::size_t length) {
        const std::size_t units = CountedUnitsUntilZero(text, length);
        if (kind_ == KindString && HasRoomFor(units)) {
            std::memmove(value_.s, text, units * sizeof(WideChar));
            value_.s[units] = 0;
            return;
        }
        adoptText(CopyUnits(text, units));
    }

    // A copy of the zero-terminated text on the C runtime's heap, to be released with free: the
    // form in which a variant owns its text. Throws std::length_error for a text longer than
    // MaxTextUnits and std::bad_alloc when the heap has no room.
    static WideChar* CopyText(const WideChar* text) {
        // The count stops one unit past the limit: a text too long is refused unread beyond it.
        return CopyUnits(text, UnitsUntilZero(text, MaxTextUnits + 1));
    }

    std::uint32_t kind() const noexcept { return kind_; }
    double getDouble() const noexcept { return kind_ == KindDouble ? value_.d : 0.0; }
    bool getBool() const noexcept { return kind_ == KindBool && value_.b != 0; }
    std::int32_t getInt() const noexcept { return kind_ == KindInt ? value_.i : 0; }
    std::uint32_t getUInt() const noexcept { return kind_ == KindUInt ? value_.u : 0; }
    std::int64_t getTime() const noexcept { return kind_ == KindTime ? value_.t : 0; }
    // The owned text, valid while this variant (or one it is moved into) owns it; an empty text
    // for any other kind.
    const WideChar* getString() const noexcept {
        static constexpr WideChar empty[1] = {0};
        return kind_ == KindString ? value_.s : empty;
    }

private:
    union Payload {
        double d;
        unsigned char b;
        std::int32_t i;
        std::uint32_t u;
        std::int64_t t;
        WideChar* s;
        unsigned char bytes[8];
    };
    static_assert(sizeof(Payload) == 8, "the payload is 8 bytes");

    // The units of text before its first unit 0, counted up to length at most.
    static std::size_t UnitsUntilZero(const WideChar* text, std::size_t length) noexcept {
        std::size_t units = 0;
        while (units < length && text[units] != 0)
            ++units;
        return units;
    }

    // UnitsUntilZero of a text whose length units may all be read: four units a step, tested
    // at once for a unit 0 among them, then unit by unit from the step that holds one.
    static std::size_t CountedUnitsUntilZero(const WideChar* text, std::size_t length) noexcept {
        constexpr std::uint64_t Ones = 0x0001000100010001u;
        constexpr std::uint64_t HighBits = 0x8000800080008000u;
        std::size_t units = 0;
        for (; length - units >= 4; units += 4) {
            std::uint64_t four;
            std::memcpy(&four, text + units, sizeof four);
            if (((four - Ones) & ~four & HighBits) != 0)
                break;
        }
        return units + UnitsUntilZero(text + units, length - units);
    }

    // True when the text held, a string's, has at least units units before its terminator, so
    // that its storage holds units and a terminator, but fewer than twice that and a few more:
    // longer storage is not kept for a short text. The held text is read up to that bound only.
    bool HasRoomFor(std::size_t units) const noexcept {
        if (units > MaxTextUnits)
            return false;
        const std::size_t bound = 2 * units + 32;
        const std::size_t held = UnitsUntilZero(value_.s, bound);
        return held >= units && held < bound;
    }

    // The units units at text and a terminator, on the C runtime's heap; only the terminator is
    // written beside the units copied.
    static WideChar* CopyUnits(const WideChar* text, std::size_t units) {
        if (units > MaxTextUnits)
            throw std::length_error("PtQdrPropVariant: text too long");
        auto* copy = static_cast<WideChar*>(std::malloc((units + 1) * sizeof(WideChar)));
        if (copy == nullptr)
            throw std::bad_alloc();
        std::memcpy(copy, text, units * sizeof(WideChar));
        copy[units] = 0;
        return copy;
    }

    void adoptText(WideChar* copy) noexcept {
        releaseText();
        clearPayload();
        value_.s = copy;
        kind_ = KindString;
    }

    void clearPayload() noexcept { std::memset(value_.bytes, 0, sizeof value_.bytes); }
    void releaseText() noexcept {
        if (kind_ == KindString) {
            std::free(value_.s);
            value_.s = nullptr;
        }
    }

    std::uint32_t kind_ = KindEmpty;
    Payload value_;
};

// One numbered property of a set with its value: what a list of a set's properties holds.
struct NumberedProperty {
    std::uint32_t id = 0;
    PtQdrPropVariant value;
};

} // namespace PtIOLite

#endif // PTIOLITE_PTQDRPROPVARIANT_H
