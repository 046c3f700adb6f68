// PtIOLiteTypes.h - the text and platform types that every layer of ptiolite and its C++ hosts
// share: UTF-16 texts, the GUID structure and the handles passed through to the full library.
#ifndef PTIOLITE_PTIOLITETYPES_H
#define PTIOLITE_PTIOLITETYPES_H

#include <cstdint>
#include <string>

// On Windows these are the system's own; elsewhere this block declares the same shapes, so that
// the rest of the library and its hosts have one code path.
#ifdef _WIN32
#include <windows.h>
#include <objidl.h>
#else
// The platform GUID structure: one 32-bit field, two 16-bit fields and eight bytes.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    unsigned char Data4[8];
};
// Opaque handles: a module, a bitmap, a palette. Only ever passed through.
using HINSTANCE = struct PtIOLiteModuleHandle*;
using HBITMAP = struct PtIOLiteBitmapHandle*;
using HPALETTE = struct PtIOLitePaletteHandle*;
// Structured storage of the full library: never dereferenced here.
struct IStorage;
// 32-bit result code of the forwarded operations.
using HRESULT = std::int32_t;
#endif

namespace PtIOLite {

// UTF-16 code unit and string: every path and text of the interface is one.
#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
using WideString = std::basic_string<WideChar>;

static_assert(sizeof(WideChar) == 2, "texts are UTF-16");

} // namespace PtIOLite

#endif // PTIOLITE_PTIOLITETYPES_H
