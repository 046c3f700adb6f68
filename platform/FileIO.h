// FileIO.h - the platform file class through which the library reads drawing files.
#ifndef PTIOLITE_PLATFORM_FILEIO_H
#define PTIOLITE_PLATFORM_FILEIO_H

#include <cstdint>
#include <memory>
#include <utility>

namespace Ptrd {

// Why a file is not usable: 0 when it is open and readable, one of the FileStatus values below
// otherwise.
using ErrorStatus = std::int32_t;

} // namespace Ptrd

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {

// The status values of File::openStatus(). Callers test only for 0; the other values tell a
// reader of a test or a debugger why a file did not open.
namespace FileStatus {
constexpr Ptrd::ErrorStatus Open = 0;            // open and readable
constexpr Ptrd::ErrorStatus NoFile = 1;          // a null file, bound to nothing
constexpr Ptrd::ErrorStatus NotFound = 2;        // no file or folder of that name
constexpr Ptrd::ErrorStatus AccessDenied = 3;    // no permission, or another program locks it
constexpr Ptrd::ErrorStatus NotAFile = 4;        // a folder, device or pipe, not a plain file
                                                 // (the Windows build; see openFile)
constexpr Ptrd::ErrorStatus BadPath = 5;         // not a valid name (an unpaired surrogate on
                                                 // POSIX, or a name the system rejects)
constexpr Ptrd::ErrorStatus BadRequest = 6;      // an enumeration value this class does not serve
constexpr Ptrd::ErrorStatus OtherFailure = 7;    // any other refusal (out of descriptors, ...)
} // namespace FileStatus

// How the path passed to openFile is encoded: zero-terminated UTF-16, or the system's own bytes
// (a zero-terminated char text: opened as given on POSIX, read as UTF-8 on Windows).
enum FileCharType : std::int32_t {
    FileCharUtf16 = 1,
    FileCharSystem = 2,
};

// What the opened file is used for. Files are only ever read.
enum FileOpenMode : std::int32_t {
    FileOpenRead = 1,
};

// What other programs may do with the file while it is open here. The one mode served lets
// them read, write, rename and delete it: a query must never lock a user's drawing against the
// program that edits it, and POSIX has no mandatory sharing modes, so both targets behave alike.
enum FileShareMode : std::int32_t {
    FileShareAll = 2,
};

// What happens when the path names no file. A file is never created.
enum FileCreationMode : std::int32_t {
    FileOpenExisting = 0,
};

// Where a seek offset counts from.
enum FileSeekAnchor : std::int32_t {
    FileSeekFromStart = 0,
    FileSeekFromCurrent = 1,
    FileSeekFromEnd = 2,
};

// A file opened for reading with one owner, or a null file bound to no file: moved, never
// copied, and closed by its destructor. It holds the system's descriptor or handle itself, so
// opening it takes nothing from the heap: the reader of one call (open, read at offsets, close)
// takes it, and File, whose copies share one open file, is built on it. Its requests, statuses
// and positioned reads are those of File.
class UniqueFile {
public:
    // Opens the file as File::openFile does, with the same requests served, the same statuses
    // and the same refusals. Never throws on POSIX; on Windows a name of the system's bytes is
    // widened first, which throws std::bad_alloc when memory runs out, with nothing opened.
    static UniqueFile openFile(const void* path, FileCharType charType, FileOpenMode openMode,
                               FileShareMode shareMode, FileCreationMode creationMode);

    // A null file: openStatus() is FileStatus::NoFile.
    UniqueFile() noexcept = default;
    UniqueFile(UniqueFile&& other) noexcept { take(other); }
    UniqueFile& operator=(UniqueFile&& other) noexcept {
        if (this != &other) {
            close();
            take(other);
        }
        return *this;
    }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    // Closes the file, if it is open.
    ~UniqueFile() { close(); }

    // As File::openStatus, systemError and readStatus.
    Ptrd::ErrorStatus openStatus() const noexcept { return status; }
    int systemError() const noexcept { return isOpen() ? readError : error; }
    Ptrd::ErrorStatus readStatus() const noexcept { return isOpen() ? readState : FileStatus::Open; }

    // As File::readAt: one positioned system read; false, with *bytesRead 0, for a null file, a
    // negative offset or a read the system refuses; false without writing when bytesRead is null.
    bool readAt(long long offset, void* destination, unsigned int count,
                unsigned int* bytesRead) const;

    // As File::size.
    bool size(long long& size) const;

private:
    friend class File;

    // The descriptor (POSIX) or HANDLE (Windows) as an integer; -1, which is INVALID_HANDLE_VALUE
    // on Windows, when there is none.
    using Native = std::intptr_t;
    static constexpr Native NoNative = -1;

    UniqueFile(Native native, Ptrd::ErrorStatus status, int error) noexcept
        : native(native), status(status), error(error) {}

    bool isOpen() const noexcept { return native != NoNative; }
    void take(UniqueFile& other) noexcept {
        native = std::exchange(other.native, NoNative);
        status = std::exchange(other.status, FileStatus::NoFile);
        error = other.error;
        readError = other.readError;
        readState = other.readState;
    }
    // Releases the descriptor or handle; each implementation defines it.
    void close() noexcept;
    // Records a refused read: its system code, and the status it gives.
    void failedRead(int code) const noexcept;

    Native native = NoNative;
    Ptrd::ErrorStatus status = FileStatus::NoFile;
    int error = 0;                                          // the system's code of a failed open
    mutable int readError = 0;                              // ... of the last failed read
    mutable Ptrd::ErrorStatus readState = FileStatus::Open; // what the last failed read tells
};

// A file opened for reading, or a null file bound to no file. Copies share the one open file
// (and so its read position); the file is closed when the last copy is gone.
class File {
public:
    // Opens the file that the zero-terminated UTF-16 path names, for reading only; the
    // descriptor or handle is not inherited by child processes. Never throws for a file that
    // cannot be opened: the result then reports it in openStatus(). Enumeration values other
    // than FileCharUtf16, FileOpenRead, FileShareAll and FileOpenExisting give
    // FileStatus::BadRequest. Nothing that is not a plain file is ever waited for or read as
    // one: the Windows build refuses a folder, pipe or character device here (NotAFile); the
    // POSIX build opens it without waiting and its reads refuse a folder or pipe, while a device
    // that can be positioned (a disk, /dev/zero) delivers its bytes as a Windows disk device
    // does. Throws std::bad_alloc when memory runs out, with nothing opened.
    static File openFile(const void* path, FileCharType charType, FileOpenMode openMode,
                         FileShareMode shareMode, FileCreationMode creationMode);

    // A file bound to no file: openStatus() is FileStatus::NoFile and it never delivers a byte.
    static File nullFile() noexcept { return File(nullptr, FileStatus::NoFile); }

    // 0 when the file is open and readable; otherwise a FileStatus value, the same on every call.
    Ptrd::ErrorStatus openStatus() const noexcept { return status; }

    // The system's own error code (errno on POSIX, GetLastError on Windows) of the failed open,
    // or, for an open file, of its last failed read; 0 when there is none (a null file, a
    // request not served, a Windows device refused as NotAFile).
    int systemError() const noexcept;

    // For an open file: 0 until a read fails, then FileStatus::NotAFile when the system refused
    // the read because the file is a folder or pipe, and FileStatus::OtherFailure otherwise.
    Ptrd::ErrorStatus readStatus() const noexcept;

    // Copies share the source's open file; each stays usable after the other is gone. What the
    // target held before is released (closed, if it was its last copy).
    File(const File& other) = default;
    File& operator=(const File& other) = default;

    // Releases this copy; the last copy of an open file closes it.
    ~File() = default;

    // Reads up to count bytes at the read position into destination and moves the position past
    // them, with one system read. True with *bytesRead the number delivered: fewer than count at
    // the end of the file, 0 there (should the system deliver fewer before the end, the next call
    // goes on from there). False, with *bytesRead 0, for a null file or a read the system refuses
    // (a folder or pipe on POSIX); false without writing when bytesRead is null.
    bool readFromFile(void* destination, unsigned int count, unsigned int* bytesRead) const;

    // Reads up to count bytes that start offset bytes from the start of the file into
    // destination, with one positioned system read; the read position is neither used nor
    // moved, so copies may read at their own offsets. True with *bytesRead the number delivered:
    // fewer than count at the end of the file, 0 at or past it. False, with *bytesRead 0, for a
    // null file, a negative offset or a read the system refuses; false without writing when
    // bytesRead is null.
    bool readAt(long long offset, void* destination, unsigned int count,
                unsigned int* bytesRead) const;

    // The file's size in bytes into size. False (size unchanged) for a null file, or when the
    // system cannot tell it.
    bool size(long long& size) const;

    // Moves the read position to offset bytes from the anchor. False (position unchanged) for a
    // null file, an unknown anchor, or a position before the start of the file; a position past
    // the end is accepted and reads there deliver nothing.
    bool seek(long long offset, FileSeekAnchor anchor) const;

private:
    // The one UniqueFile that the copies share (FileIOShared.h).
    struct Handle;

    File(std::shared_ptr<const Handle> handle, Ptrd::ErrorStatus status, int error = 0) noexcept
        : handle(std::move(handle)), status(status), error(error) {}

    std::shared_ptr<const Handle> handle;
    Ptrd::ErrorStatus status;
    int error;  // the system's code of a failed open
};

} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane

#endif // PTIOLITE_PLATFORM_FILEIO_H
