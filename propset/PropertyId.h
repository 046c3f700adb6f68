// PropertyId.h - the identifier of the property that a lookup seeks: a number, or a name.
#ifndef PTIOLITE_PROPSET_PROPERTYID_H
#define PTIOLITE_PROPSET_PROPERTYID_H

#include "PtQdrPropVariant.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace PtIOLite {

// Kind 0 (Named) carries a name on the C runtime's heap, or no name; kind 1 (Numeric) carries an
// unsigned 32-bit number. A default identifier is named and has no name.
class PropertyId {
public:
    static constexpr std::uint32_t Named = 0, Numeric = 1;

    // Inline, as the accessors are: every query makes one, and its code runs right after the
    // query's system calls, when little of the library's code is still near the processor.
    PropertyId() noexcept { std::memset(value_.bytes, 0, sizeof value_.bytes); }
    ~PropertyId() { releaseName(); }
    PropertyId(const PropertyId&) = delete;
    PropertyId& operator=(const PropertyId&) = delete;

    // Makes the identifier numeric; a name it owned is released.
    void setNumber(std::uint32_t number) noexcept {
        releaseName();
        std::memset(value_.bytes, 0, sizeof value_.bytes);
        value_.number = number;
        kind_ = Numeric;
    }

    // Makes the identifier named with a copy of the zero-terminated name, or without a name for
    // null. Throws std::length_error for a name longer than PtQdrPropVariant::MaxTextUnits and
    // std::bad_alloc when the heap has no room; the identifier is then unchanged.
    void setName(const WideChar* name);

    std::uint32_t kind() const noexcept { return kind_; }
    // The number of a numeric identifier; 0 for a named one.
    std::uint32_t number() const noexcept { return kind_ == Numeric ? value_.number : 0; }
    // The name of a named identifier, null when it has none; null for a numeric one.
    const WideChar* name() const noexcept { return kind_ == Named ? value_.name : nullptr; }

private:
    void releaseName() noexcept {
        if (kind_ == Named) {
            std::free(value_.name);
            value_.name = nullptr;
        }
    }

    std::uint32_t kind_ = Named;
    union Payload {
        WideChar* name;
        std::uint32_t number;
        unsigned char bytes[8];
    } value_;
};

} // namespace PtIOLite

#endif // PTIOLITE_PROPSET_PROPERTYID_H
