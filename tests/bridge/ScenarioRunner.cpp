// ScenarioRunner.cpp - runs one scenario of the bridge in a process of its own, linked with the
// library as a host would be. Usage: runner TRANSCRIPT STEP...; each step writes one line
// "step=outcome" to the transcript file. Exit code 0 when every step could be run, 2 for an
// unknown step or a missing argument.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "PtIOLite.h"
#include "PtIOLiteC.h"
#include "bridge/ModuleNames.h"
#include "bridge/StandInEcho.h"
#include "support/ModuleLoads.h"
#include "platform/Module.h"

namespace {

namespace Module = Norvane::Plotrane::PAL::Module;
namespace Echo = PtIOLite::TestSupport::Echo;
using PtIOLite::ptIOInterface;
using PtIOLite::WideChar;
using PtIOLite::WideString;

// The drawing path and number handed to the forwarded operations; the stand-in echoes them.
constexpr WideChar DrawingPath[] = {'d', 'r', 'a', 'w', 'i', 'n', 'g', '.', 'Q', 'D', 'R', 0};
constexpr std::int32_t DependentsFlags = -7;

// An implementation of the runner's own, registered by hand: its slots return true and write
// nothing, so that its results tell it apart from the stand-in's echoes.
class LocalImplementation : public ptIOInterface {
public:
    bool OpenRootStorage(const WideChar*, bool, IStorage*&) override { return true; }
    bool ForceCommit(const WideChar*, IStorage*) override { return true; }
    bool GetQdrDependents(const WideChar*, std::vector<WideString>&, std::int32_t) override {
        return true;
    }
    bool GetQdrPreviewBitmap(const WideChar*, HBITMAP*, HPALETTE*) override { return true; }
    bool Reserved() override { return false; }
    void registerNow() { init(); }
};

std::string Code(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(result));
    return text;
}

std::string Open() {
    IStorage* storage = nullptr;
    const HRESULT result = PtIOLite::OpenRootStorage(DrawingPath, true, storage);
    return Code(result) + (storage == Echo::Storage(DrawingPath, true) ? " echo" : "");
}

std::string Commit() {
    return Code(PtIOLite::ForceCommit(DrawingPath, Echo::Storage(DrawingPath, true)));
}

std::string Dependents() {
    std::vector<WideString> dependents;
    const HRESULT result = PtIOLite::GetQdrDependents(DrawingPath, dependents, DependentsFlags);
    return Code(result) +
           (dependents == Echo::Dependents(DrawingPath, DependentsFlags) ? " echo" : "");
}

std::string Bitmap() {
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    const HRESULT result = PtIOLite::GetQdrPreviewBitmap(DrawingPath, &bitmap, &palette);
    const bool echoed =
        bitmap == Echo::Bitmap(DrawingPath) && palette == Echo::Palette(DrawingPath);
    return Code(result) + (echoed ? " echo" : "");
}

// The C forms of the same operations. Their path reaches the full library as a copy where the C
// text type is not WideChar, so what the stand-in writes from its address shows only as written;
// the dependents echo the path's text and the number exactly.
constexpr PtIOLiteChar CDrawingPath[] = {'d', 'r', 'a', 'w', 'i', 'n', 'g', '.', 'Q', 'D', 'R', 0};

std::string CCode(PtIOLiteResult result, std::int32_t hresult) {
    return result == PTIOLITE_OK ? Code(hresult) : "error " + std::to_string(result);
}

std::string COpen() {
    void* storage = nullptr;
    std::int32_t hresult = 0;
    const PtIOLiteResult result = PtIOLite_OpenRootStorage(CDrawingPath, 1, &storage, &hresult);
    return CCode(result, hresult) + (storage != nullptr ? " written" : "");
}

std::string CCommit() {
    std::int32_t hresult = 0;
    const PtIOLiteResult result = PtIOLite_ForceCommit(CDrawingPath, nullptr, &hresult);
    return CCode(result, hresult);
}

std::string CDependents() {
    PtIOLiteTextList* list = nullptr;
    std::int32_t hresult = 0;
    const PtIOLiteResult result =
        PtIOLite_GetQdrDependents(CDrawingPath, DependentsFlags, &list, &hresult);
    if (result != PTIOLITE_OK)
        return CCode(result, hresult);
    std::vector<WideString> dependents;
    for (std::uint32_t i = 0; i < list->count; ++i)
        dependents.emplace_back(list->texts[i].text, list->texts[i].text + list->texts[i].length);
    PtIOLite_FreeTextList(list);
    return CCode(result, hresult) +
           (dependents == Echo::Dependents(DrawingPath, DependentsFlags) ? " echo" : "");
}

std::string CBitmap() {
    void* bitmap = nullptr;
    void* palette = nullptr;
    std::int32_t hresult = 0;
    const PtIOLiteResult result =
        PtIOLite_GetQdrPreviewBitmap(CDrawingPath, &bitmap, &palette, &hresult);
    return CCode(result, hresult) + (bitmap != nullptr && palette != nullptr ? " written" : "");
}

HINSTANCE CLoad() {
    void* module = nullptr;
    return PtIOLite_LoadFullLibrary(&module) == PTIOLITE_OK ? static_cast<HINSTANCE>(module)
                                                             : nullptr;
}

// One of the four forwarded operations, chosen by number; true when it gave ResultOk.
bool Forwarded(unsigned which) {
    IStorage* storage = nullptr;
    std::vector<WideString> dependents;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    switch (which % 4) {
    case 0:
        return PtIOLite::OpenRootStorage(DrawingPath, true, storage) == PtIOLite::ResultOk;
    case 1:
        return PtIOLite::ForceCommit(DrawingPath, storage) == PtIOLite::ResultOk;
    case 2:
        return PtIOLite::GetQdrDependents(DrawingPath, dependents, 0) == PtIOLite::ResultOk;
    default:
        return PtIOLite::GetQdrPreviewBitmap(DrawingPath, &bitmap, &palette) == PtIOLite::ResultOk;
    }
}

// Starts count threads at once (as near as a flag allows) and waits for them all.
template <typename Body> void RunTogether(unsigned count, Body body) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back([&go, &body, i] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            body(i);
        });
    go.store(true, std::memory_order_release);
    for (auto& thread : threads)
        thread.join();
}

constexpr unsigned ThreadCount = 16;

class Runner {
public:
    explicit Runner(std::ofstream& transcript) : transcript_(transcript) {}

    // Runs the step at args[at], taking its arguments from behind it; false for an unknown step.
    bool run(const std::vector<std::string>& args, std::size_t& at) {
        const std::string& step = args[at];
        auto argument = [&]() -> const std::string* {
            return at + 1 < args.size() ? &args[++at] : nullptr;
        };
        std::string outcome;
        if (step == "open")
            outcome = Open();
        else if (step == "commit")
            outcome = Commit();
        else if (step == "deps")
            outcome = Dependents();
        else if (step == "bitmap")
            outcome = Bitmap();
        else if (step == "c.open")
            outcome = COpen();
        else if (step == "c.commit")
            outcome = CCommit();
        else if (step == "c.deps")
            outcome = CDependents();
        else if (step == "c.bitmap")
            outcome = CBitmap();
        else if (step == "c.load")
            outcome = nameOf(CLoad());
        else if (step == "get")
            outcome = nameOf(ptIOInterface::Get());
        else if (step == "load")
            outcome = nameOf(PtIOLite::LoadFullLibrary());
        else if (step == "loaded")
            outcome = nameOf(Module::FindLoaded(PtIOLite::ModuleNames::FullLoadedName));
        else if (step == "searchload")
            outcome = nameOf(PtIOLite::TestSupport::LoadBySearch(PtIOLite::ModuleNames::FullFileName));
        else if (step == "register1" || step == "register2")
            outcome = registerLocal(step.back() - '0');
        else if (step == "destroy1" || step == "destroy2")
            outcome = destroyLocal(step.back() - '0');
        else if (step == "threads")
            outcome = threads();
        else if (step == "raceinit")
            outcome = raceInit();
        else if (step == "preload") {
            const std::string* path = argument();
            if (path == nullptr)
                return false;
            const WideString wide = std::filesystem::path(*path).string<WideChar>();
            outcome = nameOf(Module::LoadByPath(wide.c_str()));
        } else if (step == "put") {
            const std::string* from = argument();
            const std::string* to = argument();
            if (from == nullptr || to == nullptr)
                return false;
            std::error_code error;
            std::filesystem::copy_file(*from, *to, error);
            outcome = error ? "fail" : "ok";
        } else {
            return false;
        }
        transcript_ << step << '=' << outcome << '\n';
        return true;
    }

private:
    // Modules by the order in which the scenario first met them: "#1", "#2"...; "null" for none.
    std::string nameOf(HINSTANCE module) {
        if (module == nullptr)
            return "null";
        for (std::size_t i = 0; i < modules_.size(); ++i)
            if (modules_[i] == module)
                return "#" + std::to_string(i + 1);
        modules_.push_back(module);
        return "#" + std::to_string(modules_.size());
    }

    // The registered implementation: one of the runner's own, or "full" for any other.
    std::string nameOf(ptIOInterface* registered) const {
        if (registered == nullptr)
            return "null";
        for (const auto& [number, local] : locals_)
            if (local.get() == registered)
                return "local" + std::to_string(number);
        return "full";
    }

    std::string registerLocal(int number) {
        auto& local = locals_[number];
        local = std::make_unique<LocalImplementation>();
        local->registerNow();
        return "done";
    }

    std::string destroyLocal(int number) {
        locals_.erase(number);
        return "done";
    }

    // Every thread asks for the implementation, the module and the four operations, each starting
    // at another one. Gives how many different implementations and modules were seen (null
    // counts as one) and how many operations failed.
    std::string threads() {
        constexpr unsigned Rounds = 8;
        std::vector<std::set<ptIOInterface*>> implementations(ThreadCount);
        std::vector<std::set<HINSTANCE>> modules(ThreadCount);
        std::vector<unsigned> failed(ThreadCount, 0);
        RunTogether(ThreadCount, [&](unsigned i) {
            for (unsigned round = 0; round < Rounds; ++round)
                for (unsigned op = 0; op < 6; ++op) {
                    const unsigned which = (i + op) % 6;
                    if (which == 4)
                        implementations[i].insert(ptIOInterface::Get());
                    else if (which == 5)
                        modules[i].insert(PtIOLite::LoadFullLibrary());
                    else if (!Forwarded(which))
                        ++failed[i];
                }
        });
        std::set<ptIOInterface*> allImplementations;
        std::set<HINSTANCE> allModules;
        unsigned allFailed = 0;
        for (unsigned i = 0; i < ThreadCount; ++i) {
            allImplementations.insert(implementations[i].begin(), implementations[i].end());
            allModules.insert(modules[i].begin(), modules[i].end());
            allFailed += failed[i];
        }
        return "implementations:" + std::to_string(allImplementations.size()) +
               " modules:" + std::to_string(allModules.size()) +
               " failed:" + std::to_string(allFailed);
    }

    // Every thread registers an object of its own at once, then looks whether its own is the one
    // registered. Exactly one may ever see itself; it must stay registered while the others go
    // away, and the registration must be gone with it.
    std::string raceInit() {
        std::vector<std::unique_ptr<LocalImplementation>> racers;
        for (unsigned i = 0; i < ThreadCount; ++i)
            racers.push_back(std::make_unique<LocalImplementation>());
        std::vector<char> sawItself(ThreadCount, 0);
        RunTogether(ThreadCount, [&](unsigned i) {
            racers[i]->registerNow();
            sawItself[i] = ptIOInterface::Get() == racers[i].get();
        });
        unsigned winners = 0;
        std::size_t winner = 0;
        for (unsigned i = 0; i < ThreadCount; ++i)
            if (sawItself[i] != 0) {
                ++winners;
                winner = i;
            }
        ptIOInterface* const registered = winners == 1 ? racers[winner].get() : nullptr;
        bool kept = registered != nullptr;
        for (unsigned i = 0; i < ThreadCount; ++i)
            if (i != winner) {
                racers[i].reset();
                kept = kept && ptIOInterface::Get() == registered;
            }
        racers[winner].reset();
        return "winners:" + std::to_string(winners) + (kept ? " kept" : " lost");
    }

    std::ofstream& transcript_;
    std::vector<HINSTANCE> modules_;
    std::map<int, std::unique_ptr<LocalImplementation>> locals_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::ofstream transcript(argv[1]);
    const std::vector<std::string> args(argv + 2, argv + argc);
    Runner runner(transcript);
    for (std::size_t at = 0; at < args.size(); ++at)
        if (!runner.run(args, at))
            return 2;
    transcript.flush();
    return transcript ? 0 : 3;
}
