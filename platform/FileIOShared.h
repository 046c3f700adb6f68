// FileIOShared.h - what the two FileIO implementations share: the requests served, the read loop
// and the seek anchors. Included only by platform/<target>/FileIO.cpp.
#ifndef PTIOLITE_PLATFORM_FILEIOSHARED_H
#define PTIOLITE_PLATFORM_FILEIOSHARED_H

#include "platform/FileIO.h"

#include <cstddef>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {
namespace Shared {

// True for the one combination served: a UTF-16 path, opened for reading, shared with everyone,
// never created.
inline bool ServedRequest(FileCharType charType, FileOpenMode openMode, FileShareMode shareMode,
                          FileCreationMode creationMode) noexcept {
    return charType == FileCharUtf16 && openMode == FileOpenRead && shareMode == FileShareAll &&
           creationMode == FileOpenExisting;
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

// The read contract of File::readFromFile over one system read. A file that is not open
// delivers nothing and fails. Otherwise readOnce(destination, count) returns the bytes it
// delivered (0 at the end of the file) or a negative number on failure; it is called again only
// while each call delivers all it was asked for, until count bytes are delivered. A plain file
// delivers fewer bytes than asked only at its end, so asking again after a short read would cost
// a call that delivers nothing; should a system deliver fewer before the end, the caller's next
// read goes on from there. Bytes delivered before a failure are reported as success; the failure
// recurs on the next call.
template <typename ReadOnce>
bool ReadUntilFullOrEnd(bool open, ReadOnce readOnce, void* destination, unsigned int count,
                        unsigned int* bytesRead) {
    if (bytesRead == nullptr)
        return false;
    *bytesRead = 0;
    if (!open)
        return false;
    auto* out = static_cast<unsigned char*>(destination);
    unsigned int delivered = 0;
    while (delivered < count) {
        const unsigned int wanted = count - delivered;
        const long long got = readOnce(out + delivered, wanted);
        if (got < 0) {
            if (delivered == 0)
                return false;
            break;
        }
        delivered += static_cast<unsigned int>(got);
        if (static_cast<unsigned long long>(got) < wanted)
            break;
    }
    *bytesRead = delivered;
    return true;
}

} // namespace Shared
} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane

#endif // PTIOLITE_PLATFORM_FILEIOSHARED_H
