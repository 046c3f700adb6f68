// FuzzPaths.cpp - fuzz target: the extension test and the file-opening queries on arbitrary names.
// Linux only.
//
// Input: UTF-16LE units of a path, up to the first unit 0. The process works in a temporary folder
// of its own, made on the first input and removed when the process ends, that holds a drawing
// under several names and letter cases, a folder and a pipe with the drawing extension, a link
// that loops and a file without read access, so that relative names reach each kind of answer.
// The fuzzer's own output (crash inputs) therefore needs an -artifact_prefix outside it.
#include "PtIOLite.h"
#include "fixture/DrawingWriter.h"
#include "fixture/SetTexts.h"
#include "fixture/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace PtIOLite;

class WorkFolder {
public:
    WorkFolder() {
        using namespace Fixture;
        const Drawing forgemont = ForgemontDrawing(
            TextProp(258, u"Forgemont Designer") + TextProp(24004, u"12,3,0,7"));
        const Drawing marlin =
            MarlinDrawing(TextProp(266, u"Marlin Works") + TextProp(259, u"4.2"));
        const fs::path& root = folder_.path();
        for (const char* name : {"a.qdr", "B.QDR", "plain", "locked.qdr"})
            folder_.write(name, forgemont);
        folder_.write("m.Qdr", marlin);
        folder_.write(u"\u00e9\u00e8.qdr", marlin);
        ::chmod((root / "locked.qdr").c_str(), 0);
        fs::create_directories(root / "sub" / "d.qdr");
        folder_.write(fs::path("sub") / "c.qdr", forgemont);
        ::mkfifo((root / "p.qdr").c_str(), 0600);
        fs::create_symlink("loop.qdr", root / "loop.qdr");
        fs::create_symlink("a.qdr", root / "link.qdr");
        if (::chdir(root.c_str()) != 0)
            std::abort();
    }
    // Leaves the folder before the TempFolder removes it.
    ~WorkFolder() {
        if (::chdir("/") != 0)
            return;   // removed all the same
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

private:
    Fixture::TempFolder folder_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkFolder folder;
    WideString path;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<WideChar>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        path.push_back(unit);
    }

    const bool extension = IsPlotraneExtension(path.c_str());
    if (IsForgemontQdrFile(path.c_str()) && !extension)
        std::abort();
    // Without the extension nothing is written.
    WideString marker(1, WideChar('x'));
    std::int32_t beforeDot = -7;
    std::int32_t afterDot = -7;
    const bool marlin = IsMarlinQdrFile(path.c_str(), marker, beforeDot, afterDot);
    if (!extension && (marlin || marker.size() != 1 || beforeDot != -7 || afterDot != -7))
        std::abort();
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    WideString version;
    GetForgemontFileVersion(path.c_str(), major, minor, version);
    return 0;
}
