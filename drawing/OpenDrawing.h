// OpenDrawing.h - how the library opens a drawing file: the same request for every read of it.
#ifndef PTIOLITE_DRAWING_OPENDRAWING_H
#define PTIOLITE_DRAWING_OPENDRAWING_H

#include "PtIOLiteTypes.h"
#include "platform/FileIO.h"
#include "platform/PAL.h"

namespace PtIOLite {

// Opens the drawing at path (zero-terminated UTF-16) for reading only, shared with every other
// program, never creating it. A failure shows only in the result's openStatus(). FileType is
// PAL::FileIO::File, whose copies share the open file, or PAL::FileIO::UniqueFile, the file of
// one reader, which takes nothing from the heap.
template <typename FileType = PAL::FileIO::File>
FileType OpenDrawing(const WideChar* path) {
    namespace FileIO = PAL::FileIO;
    return FileType::openFile(path, FileIO::FileCharUtf16, FileIO::FileOpenRead,
                              FileIO::FileShareAll, FileIO::FileOpenExisting);
}

// The same for a name of the system's own bytes: opened as given on POSIX, read as UTF-8 on
// Windows.
template <typename FileType = PAL::FileIO::File>
FileType OpenDrawing(const char* name) {
    namespace FileIO = PAL::FileIO;
    return FileType::openFile(name, FileIO::FileCharSystem, FileIO::FileOpenRead,
                              FileIO::FileShareAll, FileIO::FileOpenExisting);
}

} // namespace PtIOLite

#endif // PTIOLITE_DRAWING_OPENDRAWING_H
