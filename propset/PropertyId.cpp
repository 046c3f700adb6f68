// PropertyId.cpp - the identifier of the property that a lookup seeks.
#include "propset/PropertyId.h"

#include <cstdlib>
#include <cstring>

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
    // A name is owned in the same form as a variant's text.
    WideChar* copy = name != nullptr ? PtQdrPropVariant::CopyText(name) : nullptr;
    releaseName();
    std::memset(value_.bytes, 0, sizeof value_.bytes);
    value_.name = copy;
    kind_ = Named;
}

std::uint32_t PropertyId::kind() const noexcept { return kind_; }

std::uint32_t PropertyId::number() const noexcept { return kind_ == Numeric ? value_.number : 0; }

const WideChar* PropertyId::name() const noexcept { return kind_ == Named ? value_.name : nullptr; }

} // namespace PtIOLite
