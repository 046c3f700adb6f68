// FileIOShared.h - what the two FileIO implementations share: the requests served, the read,
// the seek anchors and the shared file's handle. Included only by platform/<target>/FileIO.cpp
// and platform/SharedFile.cpp.
#ifndef PTIOLITE_PLATFORM_FILEIOSHARED_H
#define PTIOLITE_PLATFORM_FILEIOSHARED_H

#include "platform/FileIO.h"

#include <cstddef>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {
// What the copies of a File share: the one UniqueFile, and the read position of readFromFile
// where the system keeps none for positioned reads (POSIX; the Windows build reads at the
// handle's own position).
struct File::Handle {
    UniqueFile file;
    mutable long long position = 0;
};

namespace Shared {

// True for the combinations served: a UTF-16 path or the system's bytes, opened for reading,
// shared with everyone, never created.
inline bool ServedRequest(FileCharType charType, FileOpenMode openMode, FileShareMode shareMode,
                          FileCreationMode creationMode) noexcept {
    return (charType == FileCharUtf16 || charType == FileCharSystem) && openMode == FileOpenRead &&
           shareMode == FileShareAll && creationMode == FileOpenExisting;
}

// True for the three anchors; each implementation indexes a table of its system's anchors by them.
inline bool KnownAnchor(FileSeekAnchor anchor) noexcept {
    return anchor == FileSeekFromStart || anchor == FileSeekFromCurrent || anchor == FileSeekFromEnd;
}

// One system error code and the status it gives.
template <typename Error>
struct ErrorMeaning {
    Error error;
    Ptrd::ErrorStatus status;
};

// The status that the table gives the system error; FileStatus::OtherFailure for any other error.
template <typename Error, std::size_t N>
Ptrd::ErrorStatus StatusOfError(Error error, const ErrorMeaning<Error> (&table)[N]) noexcept {
    for (const ErrorMeaning<Error>& meaning : table) {
        if (meaning.error == error)
            return meaning.status;
    }
    return FileStatus::OtherFailure;
}

// The read contract of File::readFromFile over the system's read. A file that is not open
// delivers nothing and fails. Otherwise systemRead(destination, count) is called once and
// returns the bytes it delivered (0 at the end of the file) or a negative number on failure.
// Once, because a plain file delivers fewer bytes than asked only at its end: asking again after
// a short read would cost a call that delivers nothing. Should a system deliver fewer before the
// end, the caller's next read goes on from there.
template <typename SystemRead>
bool ReadWithOneCall(bool open, SystemRead systemRead, void* destination, unsigned int count,
                     unsigned int* bytesRead) {
    if (bytesRead == nullptr)
        return false;
    *bytesRead = 0;
    if (!open)
        return false;
    const long long got = systemRead(static_cast<unsigned char*>(destination), count);
    if (got < 0)
        return false;
    *bytesRead = static_cast<unsigned int>(got);
    return true;
}

} // namespace Shared
} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane

#endif // PTIOLITE_PLATFORM_FILEIOSHARED_H
