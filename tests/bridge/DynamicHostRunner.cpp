// DynamicHostRunner.cpp - a host that is not linked with the library but loads it at run time from
// a file of any name, to show what the loader does when this library's file is renamed.
// Usage: runner TRANSCRIPT LIBRARY; writes "lite=", "load=", "get=" and "loaded=" lines.
// Exit code 0 when the library and its two functions were there, 2 otherwise.
#include <filesystem>
#include <fstream>
#include <string>

#include "PtIOLite.h"
#include "bridge/ModuleNames.h"
#include "support/ModuleLoads.h"
#include "platform/Module.h"

namespace {

namespace Module = Norvane::Plotrane::PAL::Module;

// The exported names of PtIOLite::LoadFullLibrary() and PtIOLite::ptIOInterface::Get() in the
// C++ ABI of both targets (g++ and MinGW-w64 g++).
constexpr char LoadFullLibraryName[] = "_ZN8PtIOLite15LoadFullLibraryEv";
constexpr char GetName[] = "_ZN8PtIOLite13ptIOInterface3GetEv";

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::ofstream transcript(argv[1]);
    const PtIOLite::WideString library =
        std::filesystem::path(argv[2]).string<PtIOLite::WideChar>();
    const HINSTANCE lite = Module::LoadByPath(library.c_str());
    transcript << "lite=" << (lite != nullptr ? "loaded" : "null") << '\n';
    if (lite == nullptr)
        return 2;
    using LoadFunction = HINSTANCE (*)();
    using GetFunction = PtIOLite::ptIOInterface* (*)();
    const auto load =
        reinterpret_cast<LoadFunction>(PtIOLite::TestSupport::FindFunction(lite, LoadFullLibraryName));
    const auto get = reinterpret_cast<GetFunction>(PtIOLite::TestSupport::FindFunction(lite, GetName));
    if (load == nullptr || get == nullptr)
        return 2;
    transcript << "load=" << (load() != nullptr ? "found" : "null") << '\n';
    // Whether the full library registered with this very copy of the library.
    transcript << "get=" << (get() != nullptr ? "full" : "null") << '\n';
    const HINSTANCE full = Module::FindLoaded(PtIOLite::ModuleNames::FullLoadedName);
    transcript << "loaded=" << (full != nullptr ? "yes" : "no") << '\n';
    transcript.flush();
    return transcript ? 0 : 3;
}
