// ReadDrawing.cpp - one window read for the header and the block's first bytes, positioned reads
// for the rest of the block.
#include "drawing/ReadDrawing.h"

#include "drawing/BlockEntries.h"
#include "drawing/OpenDrawing.h"

namespace PtIOLite {

bool ReadDrawing(ByteSource& source, BlockCursor::Sizing sizing, HeaderProbe& probe,
                 AppInfoSelector& selector) {
    BlockCursor cursor(source, sizing);
    std::size_t delivered = 0;
    const unsigned char* window = cursor.readWindow(delivered);
    if (window == nullptr) {
        probe = {0, 0, false};
        return false;
    }
    probe = ProbeHeaderBytes(window, delivered);
    if (probe.version < FirstVersionWithAppInfo)
        return false;
    cursor.startAt(probe.appInfoOffset);
    return BlockLayout::ReadFromSentinel(cursor, selector) && cursor.finish();
}

bool ReadDrawingFile(const WideChar* path, HeaderProbe& probe, AppInfoSelector& selector) {
    // The file object closes the file on every way out, an exception included.
    const PAL::FileIO::File file = OpenDrawing(path);
    if (file.openStatus() != 0) {
        probe = {0, 0, false};
        return false;
    }
    FileByteSource source(file);
    return ReadDrawing(source, BlockCursor::Sizing::ReadAhead, probe, selector);
}

} // namespace PtIOLite
