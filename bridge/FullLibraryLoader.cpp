// FullLibraryLoader.cpp - finds the full library in the process, or loads it from this library's
// own folder, and keeps its module handle.
#include "PtIOLite.h"
#include "bridge/ModuleNames.h"
#include "platform/Module.h"
#include "platform/PAL.h"

namespace PtIOLite {
namespace {


// The full library's module once found or loaded; never cleared, never released. Concurrent first
// calls may each find or load the library; they all store the one handle the system has for it.
// Only a handle is stored, never null, so a failure on one thread cannot wipe out another's find.
std::atomic<HINSTANCE> FullLibrary{nullptr};

static_assert(std::atomic<HINSTANCE>::is_always_lock_free, "the cached handle is lock-free");

void Remember(HINSTANCE module) {
    if (module != nullptr)
        FullLibrary.store(module, std::memory_order_release);
}

} // namespace

HINSTANCE LoadFullLibrary() {
    if (HINSTANCE cached = FullLibrary.load(std::memory_order_acquire))
        return cached;

    // Loaded already by other code of the process, from any folder: use that one, and leave this
    // library's folder alone.
    Remember(PAL::Module::FindLoaded(ModuleNames::FullLoadedName));
    if (HINSTANCE loaded = FullLibrary.load(std::memory_order_acquire))
        return loaded;

    // Otherwise only the file beside this library, by its full path; a search of the system's
    // folders could find another product's library of the same name. A path of this library that
    // does not fit the buffer gives no folder at all, rather than a folder cut short. No failure
    // is remembered: the next call looks again.
    PAL::Module::PathBuffer path;
    const PAL::Module::Handle self = PAL::Module::FindLoaded(ModuleNames::LiteFileName);
    if (self != nullptr && PAL::Module::ModuleFilePath(self, path) && PAL::Module::RemoveFileName(path) &&
        PAL::Module::AppendFileName(path, ModuleNames::FullFileName))
        Remember(PAL::Module::LoadByPath(path.units));
    return FullLibrary.load(std::memory_order_acquire);
}

} // namespace PtIOLite
