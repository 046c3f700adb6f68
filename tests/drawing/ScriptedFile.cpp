// ScriptedFile.cpp - the platform file's out-of-line operations, served from a FileScript.
#include "ScriptedFile.h"

#include <algorithm>
#include <cstring>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {

// Holds a borrowed pointer, so dropping the last File frees the handle and never the script. The
// const in shared_ptr<const Handle> covers the pointer alone, which lets the const read and seek
// below change the script.
struct File::Handle {
    PtIOLite::Scripted::FileScript* script;
};

// The path is the address of the FileScript to serve.
File File::openFile(const void* path, FileCharType, FileOpenMode, FileShareMode, FileCreationMode) {
    auto* script = static_cast<PtIOLite::Scripted::FileScript*>(const_cast<void*>(path));
    if (script == nullptr)
        return File(nullptr, FileStatus::NotFound);
    return File(std::make_shared<const Handle>(Handle{script}), FileStatus::Open);
}

bool File::readFromFile(void* destination, unsigned int count, unsigned int* bytesRead) const {
    ++PtIOLite::Scripted::Calls().reads;
    *bytesRead = 0;
    if (handle == nullptr)
        return false;
    PtIOLite::Scripted::FileScript& script = *handle->script;
    // The count moves on failure too, so a failing read happens once and the next call goes on
    // from the same position. With failingRead 1, the first read succeeds, the second fails and
    // the third succeeds.
    if (script.readsMade++ == script.failingRead)
        return false;
    // The min keeps the unsigned subtraction from wrapping after a seek past the end: with 10
    // bytes and position 25, left is 10 - 10 = 0, and the read succeeds with no bytes.
    const std::size_t left = script.content.size() - std::min(script.position, script.content.size());
    const std::size_t delivered = std::min<std::size_t>({count, script.maxPerRead, left});
    if (delivered != 0)
        std::memcpy(destination, script.content.data() + script.position, delivered);
    script.position += delivered;
    *bytesRead = static_cast<unsigned int>(delivered) + (script.overReports ? 1 : 0);
    return true;
}

bool File::seek(long long offset, FileSeekAnchor) const {
    ++PtIOLite::Scripted::Calls().seeks;
    // An offset past the end is accepted; a negative one leaves the position alone. Refused seeks
    // have already been counted.
    if (handle == nullptr || offset < 0)
        return false;
    handle->script->position = static_cast<std::size_t>(offset);
    return true;
}

} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane

namespace PtIOLite {
namespace Scripted {

FileCalls& Calls() {
    static FileCalls calls;
    return calls;
}

Norvane::Plotrane::PAL::FileIO::File Open(FileScript& script) {
    namespace FileIO = Norvane::Plotrane::PAL::FileIO;
    return FileIO::File::openFile(&script, FileIO::FileCharUtf16, FileIO::FileOpenRead,
                                  FileIO::FileShareAll, FileIO::FileOpenExisting);
}

} // namespace Scripted
} // namespace PtIOLite
