// QueryBench.cpp - the drawing queries timed against the bare file I/O that one query needs.
//
// The floor is what no reader of the block can avoid: open, read the 128-byte header, close;
// then open, seek to the block, read it in 2048-byte pieces, close. Each query's time is printed
// as a ratio to the floor measured in the same run.
#include "PtIOLite.h"
#include "drawing/OpenDrawing.h"
#include "fixture/DrawingWriter.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"
#include "platform/FileIO.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {

using namespace PtIOLite;
namespace FileIO = Norvane::Plotrane::PAL::FileIO;


// A drawing as a Forgemont application writes it: a few sets, the Forgemont one with a dozen
// properties, the block behind some filler.
struct SampleDrawing {
    Fixture::TempFolder folder;
    WideString path;
    std::uint32_t blockOffset = 0;
    std::size_t blockSize = 0;

    SampleDrawing() {
        std::u16string forgemont;
        for (std::uint32_t id = 200; id < 212; ++id)
            forgemont += Fixture::Prop(id, u"int", Fixture::Ascii16(std::to_string(id * 7)));
        forgemont += Fixture::TextProp(258, u"Forgemont Designer") +
                     Fixture::TextProp(24004, u"12,3,0,7");
        const std::u16string marlin =
            Fixture::TextProp(266, u"Marlin") + Fixture::TextProp(259, u"4.2");
        Fixture::Drawing drawing = Fixture::DrawingWithSets(
            {{Fixture::MarlinSet, Fixture::MarlinText(marlin)},
             {Fixture::ForgemontSet, Fixture::ForgemontText(forgemont)}});
        drawing.blockOffset = 0x400;
        drawing.filler = Fixture::Filler(100, 0x55);
        const Fixture::Layout layout = drawing.layout();
        blockOffset = static_cast<std::uint32_t>(layout.blockOffset);
        blockSize = layout.entriesEnd - layout.blockOffset;
        path = Fixture::WidePath(folder.write("sample.qdr", drawing));
    }
};

const SampleDrawing& Sample() {
    static const SampleDrawing sample;
    return sample;
}

void BareIo(benchmark::State& state) {
    const SampleDrawing& sample = Sample();
    unsigned char buffer[2048];
    for (auto _ : state) {
        unsigned int delivered = 0;
        {
            const FileIO::File header = OpenDrawing(sample.path.c_str());
            header.readFromFile(buffer, 128, &delivered);
        }
        {
            const FileIO::File block = OpenDrawing(sample.path.c_str());
            block.seek(sample.blockOffset, FileIO::FileSeekFromStart);
            for (std::size_t read = 0; read < sample.blockSize; read += sizeof buffer)
                block.readFromFile(buffer, sizeof buffer, &delivered);
        }
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BareIo);

void IsForgemontQdrFile(benchmark::State& state) {
    const SampleDrawing& sample = Sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(PtIOLite::IsForgemontQdrFile(sample.path.c_str()));
}
BENCHMARK(IsForgemontQdrFile);

void GetForgemontFileVersion(benchmark::State& state) {
    const SampleDrawing& sample = Sample();
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    WideString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(PtIOLite::GetForgemontFileVersion(sample.path.c_str(), major, minor, text));
}
BENCHMARK(GetForgemontFileVersion);

void GetForgemontAppInfoPropertyVariant(benchmark::State& state) {
    const SampleDrawing& sample = Sample();
    PtQdrPropVariant value;
    for (auto _ : state)
        benchmark::DoNotOptimize(PtIOLite::GetForgemontAppInfoProperty(sample.path.c_str(), 211, value));
}
BENCHMARK(GetForgemontAppInfoPropertyVariant);

// IsMarlinQdrFile reads the file for two properties, so it has twice the floor's I/O.
void IsMarlinQdrFile(benchmark::State& state) {
    const SampleDrawing& sample = Sample();
    WideString marker;
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PtIOLite::IsMarlinQdrFile(sample.path.c_str(), marker, beforeDot, afterDot));
}
BENCHMARK(IsMarlinQdrFile);

// Prints as usual, then each benchmark's time as a ratio to the bare I/O of the same run: the
// median when the run is repeated, the one measurement otherwise.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : medians)
            times[name] = time;
        const auto floor = times.find("BareIo");
        if (floor == times.end() || floor->second <= 0)
            return;
        std::printf("\nratio to the bare I/O of one query (open+read 128+close, open+seek+read block+close):\n");
        for (const auto& [name, time] : times)
            std::printf("  %-40s %6.2f\n", name.c_str(), time / floor->second);
    }

private:
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
