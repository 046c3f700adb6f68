// StandInEcho.h - what the stand-in full library writes into the caller's variables, made from the
// arguments it was given, so that a scenario sees the arguments reached the slot unchanged.
#ifndef PTIOLITE_TESTS_BRIDGE_STANDINECHO_H
#define PTIOLITE_TESTS_BRIDGE_STANDINECHO_H

#include <string>
#include <vector>

#include "PtIOLite.h"

namespace PtIOLite::TestSupport::Echo {

using PtIOLite::WideChar;
using PtIOLite::WideString;

// The values are addresses inside the caller's path text; nothing is ever done with them but
// comparing.
inline IStorage* Storage(const WideChar* path, bool flag) {
    return reinterpret_cast<IStorage*>(const_cast<WideChar*>(path) + (flag ? 1 : 0));
}
inline HBITMAP Bitmap(const WideChar* path) {
    return reinterpret_cast<HBITMAP>(const_cast<WideChar*>(path));
}
inline HPALETTE Palette(const WideChar* path) {
    return reinterpret_cast<HPALETTE>(const_cast<WideChar*>(path) + 1);
}
// The path, then the number in decimal.
inline std::vector<WideString> Dependents(const WideChar* path, std::int32_t flags) {
    const std::string number = std::to_string(flags);
    return {WideString(path), WideString(number.begin(), number.end())};
}

} // namespace PtIOLite::TestSupport::Echo

#endif // PTIOLITE_TESTS_BRIDGE_STANDINECHO_H
