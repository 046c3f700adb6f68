// PAL.h - the one short name by which the library reaches its platform layer.
#ifndef PTIOLITE_PLATFORM_PAL_H
#define PTIOLITE_PLATFORM_PAL_H

namespace Norvane::Plotrane::PAL {}

namespace PtIOLite {
// The platform layer: FileIO, Module and WideText.
namespace PAL = Norvane::Plotrane::PAL;
} // namespace PtIOLite

#endif // PTIOLITE_PLATFORM_PAL_H
