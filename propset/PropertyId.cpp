// PropertyId.cpp - the identifier of the property that a lookup seeks.
#include "propset/PropertyId.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace PtIOLite {

PropertyId::PropertyId() noexcept { std::memset(value_.bytes, 0, sizeof value_.bytes); }

PropertyId::~PropertyId() { releaseName(); }

void PropertyId::releaseName() noexcept {
    if (kind_ == Named) {
        std::free(value_.name);
        value_.name = nullptr;
    }
}

void PropertyId::setNumber(std::uint32_t number) noexcept {
    releaseName();
    std::memset(value_.bytes, 0, sizeof value_.bytes);
    value_.number = number;
    kind_ = Numeric;
}

void PropertyId::setName(const WideChar* name) {
    WideChar* copy = nullptr;
    if (name != nullptr) {
        std::size_t units = 0;
        while (name[units] != 0)
            ++units;
        if (units > PtQdrPropVariant::MaxTextUnits)
            throw std::length_error("PropertyId: name too long");
        const std::size_t bytes = (units + 1) * sizeof(WideChar);
        copy = static_cast<WideChar*>(std::malloc(bytes));
        if (copy == nullptr)
            throw std::bad_alloc();
        std::memcpy(copy, name, bytes);
    }
    releaseName();
    std::memset(value_.bytes, 0, sizeof value_.bytes);
    value_.name = copy;
    kind_ = Named;
}

std::uint32_t PropertyId::kind() const noexcept { return kind_; }

std::uint32_t PropertyId::number() const noexcept { return kind_ == Numeric ? value_.number : 0; }

const WideChar* PropertyId::name() const noexcept { return kind_ == Named ? value_.name : nullptr; }

} // namespace PtIOLite
