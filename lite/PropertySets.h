// PropertySets.h - the property sets and property ids that the exported drawing queries read.
#ifndef PTIOLITE_LITE_PROPERTYSETS_H
#define PTIOLITE_LITE_PROPERTYSETS_H

#include "PtIOLite.h"

#include <cstdint>

namespace PtIOLite {

// {DE84900D-6D4B-7345-89E6-FB89C7CF723F}: the Forgemont property set.
extern const GUID ForgemontPropSetGuid;
// {8F5676F7-EFE7-42FD-9631-C2BD17ADB408}: the Marlin property set.
extern const GUID MarlinPropSetGuid;

// Forgemont: any non-empty text marks a Forgemont drawing.
constexpr std::uint32_t ForgemontMarkerId = 258;
// Forgemont: the file version, four numbers separated by commas.
constexpr std::uint32_t ForgemontFileVersionId = 24004;
// Marlin: the marker text.
constexpr std::uint32_t MarlinMarkerId = 266;
// Marlin: the number pair, two numbers separated by a dot.
constexpr std::uint32_t MarlinNumberPairId = 259;

} // namespace PtIOLite

#endif // PTIOLITE_LITE_PROPERTYSETS_H
