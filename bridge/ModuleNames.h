// ModuleNames.h - the file names under which the loader knows this library and the full library.
#ifndef PTIOLITE_BRIDGE_MODULENAMES_H
#define PTIOLITE_BRIDGE_MODULENAMES_H

#include "PtIOLiteTypes.h"

namespace PtIOLite::ModuleNames {

// The only names of the library that differ by target, so this one header chooses between the
// two sets. Each name is matched against a module's file name with letter case ignored.
#ifdef _WIN32
// This library's own file, by which it finds its folder.
inline constexpr WideChar LiteFileName[] = L"ptiolite.dll";
// The full library's file beside it, loaded by that full path.
inline constexpr WideChar FullFileName[] = L"ptio.dll";
// The full library as the process knows it once loaded, from whatever folder.
inline constexpr WideChar FullLoadedName[] = L"PtIO.DLL";
#else
inline constexpr WideChar LiteFileName[] = u"libptiolite.so";
inline constexpr WideChar FullFileName[] = u"libptio.so";
inline constexpr WideChar FullLoadedName[] = u"libptio.so";
#endif

} // namespace PtIOLite::ModuleNames

#endif // PTIOLITE_BRIDGE_MODULENAMES_H
