// StandInFullLibrary.cpp - a stand-in for the full library, for the bridge's tests only: it
// registers its implementation of ptIOInterface while it loads, as the real one does. Built in
// variants: PTIO_STANDIN_SLOT_RESULT is what every slot returns, PTIO_STANDIN_REGISTERS whether
// the implementation registers itself at all.
#include "PtIOLite.h"

#include "StandInDependency.h"
#include "StandInEcho.h"

namespace {

using PtIOLite::WideChar;
using PtIOLite::WideString;

constexpr bool SlotResult = PTIO_STANDIN_SLOT_RESULT != 0;
constexpr bool Registers = PTIO_STANDIN_REGISTERS != 0;

// Every slot writes its echo of the arguments (StandInEcho.h) and returns the variant's result.
class StandIn final : public PtIOLite::ptIOInterface {
public:
    StandIn() {
        if (Registers)
            init();
    }

    bool OpenRootStorage(const WideChar* path, bool flag, IStorage*& storage) override {
        storage = PtIOLite::TestSupport::Echo::Storage(path, flag);
        return SlotResult;
    }
    bool ForceCommit(const WideChar*, IStorage*) override { return SlotResult; }
    bool GetQdrDependents(const WideChar* path, std::vector<WideString>& dependents,
                          std::int32_t flags) override {
        dependents = PtIOLite::TestSupport::Echo::Dependents(path, flags);
        return SlotResult;
    }
    bool GetQdrPreviewBitmap(const WideChar* path, HBITMAP* bitmap, HPALETTE* palette) override {
        *bitmap = PtIOLite::TestSupport::Echo::Bitmap(path);
        *palette = PtIOLite::TestSupport::Echo::Palette(path);
        return SlotResult;
    }
    bool Reserved() override { return PtioStandInDependencyPresent() && SlotResult; }
};

// Built while the library loads, and so registered before the load returns.
StandIn Implementation;

} // namespace
