// PropertyId.cpp - the identifier of the property that a lookup seeks.
#include "propset/PropertyId.h"

#include <cstdlib>
#include <cstring>

namespace PtIOLite {

void PropertyId::setName(const WideChar* name) {
    // A name is owned in the same form as a variant's text.
    WideChar* copy = name != nullptr ? PtQdrPropVariant::CopyText(name) : nullptr;
    releaseName();
    std::memset(value_.bytes, 0, sizeof value_.bytes);
    value_.name = copy;
    kind_ = Named;
}

} // namespace PtIOLite
