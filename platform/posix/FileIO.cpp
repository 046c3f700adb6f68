// FileIO service, POSIX implementation: open and pread over the UTF-16 path converted to UTF-8
// (or the name's bytes as given), the read position kept here.
#include "platform/FileIO.h"
#include "platform/FileIOShared.h"
#include "text/Utf.h"

#include <cerrno>
#include <climits>
#include <cstddef>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {

static_assert(sizeof(off_t) >= sizeof(long long), "seek offsets need a 64-bit off_t");

// Every read is a pread at the position kept here, which copies share as they share the
// descriptor. So a seek from the start or the current position costs no system call, and the
// positioned read itself refuses what is not a plain file: a pipe or a terminal fails it
// (ESPIPE), a folder too (EISDIR), before a byte is taken from it.
struct File::Handle {
    int descriptor = -1;
    mutable long long position = 0;
    // The errno of the last failed read, and whether it refused the kind of file.
    mutable int readError = 0;
    mutable Ptrd::ErrorStatus readStatus = FileStatus::Open;

    void failedRead(int code) const noexcept {
        readError = code;
        // A folder refuses reads with EISDIR; a pipe, socket or terminal refuses a positioned one
        // with ESPIPE (or EINVAL).
        readStatus = code == EISDIR || code == ESPIPE || code == EINVAL ? FileStatus::NotAFile
                                                                        : FileStatus::OtherFailure;
    }

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        // Not retried on EINTR: Linux releases the descriptor whatever close reports, and a retry
        // could close a descriptor that another thread has been given meanwhile.
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

namespace {

// What a failed open means. ELOOP and ENAMETOOLONG are names that no file can have.
constexpr Shared::ErrorMeaning<int> OpenErrors[] = {
    {ENOENT, FileStatus::NotFound},     {ENOTDIR, FileStatus::NotFound},
    {EACCES, FileStatus::AccessDenied}, {EPERM, FileStatus::AccessDenied},
    {ENAMETOOLONG, FileStatus::BadPath}, {ELOOP, FileStatus::BadPath},
};

} // namespace

File File::openFile(const void* path, FileCharType charType, FileOpenMode openMode,
                    FileShareMode shareMode, FileCreationMode creationMode) {
    if (!Shared::ServedRequest(charType, openMode, shareMode, creationMode))
        return File(nullptr, FileStatus::BadRequest);

    // Everything that can throw happens before the file is opened, so an allocation failure
    // never leaves a descriptor behind. The UTF-8 name is built on the stack: the system refuses
    // names of PATH_MAX bytes or more (ENAMETOOLONG) anyway.
    auto handle = std::make_shared<Handle>();
    char encodedName[PATH_MAX];
    const char* name = static_cast<const char*>(path);
    if (charType == FileCharUtf16) {
        // Most names are ASCII throughout: those units are their own bytes, copied without the
        // encoder; the encoder takes over from the first unit that is not.
        const auto* units = static_cast<const char16_t*>(path);
        std::size_t length = 0;
        while (length < sizeof encodedName - 1 && units[length] != 0 && units[length] < 0x80) {
            encodedName[length] = static_cast<char>(units[length]);
            ++length;
        }
        const bool encoded = PtIOLite::Text::EncodeUtf8Strict(
            units + length, sizeof encodedName - 1 - length,
            [&encodedName, &length](char byte) {
                if (length < sizeof encodedName - 1)
                    encodedName[length] = byte;
                ++length;
            });
        if (!encoded || length >= sizeof encodedName)
            return File(nullptr, FileStatus::BadPath);
        encodedName[length] = 0;
        name = encodedName;
    }

    // O_NONBLOCK keeps the open of a pipe without a writer, and the reads of a device, from
    // waiting. No fstat checks the kind of file: the positioned reads refuse a pipe or a folder
    // by themselves, and a device that can be positioned (a disk, /dev/zero) delivers its bytes
    // as the disk devices of the Windows build do, so that it reads as a drawing only when it
    // holds one.
    int descriptor;
    do {
        descriptor = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        const int code = errno;
        return File(nullptr, Shared::StatusOfError(code, OpenErrors), code);
    }
    handle->descriptor = descriptor;
    return File(std::move(handle), FileStatus::Open);
}

bool File::readFromFile(void* destination, unsigned int count, unsigned int* bytesRead) const {
    const Handle* open = handle.get();
    auto systemRead = [open](unsigned char* out, unsigned int wanted) -> long long {
        ssize_t got;
        do {
            got = ::pread(open->descriptor, out, wanted, static_cast<off_t>(open->position));
        } while (got < 0 && errno == EINTR);
        if (got > 0)
            open->position += got;
        else if (got < 0)
            open->failedRead(errno);
        return got;
    };
    return Shared::ReadWithOneCall(open != nullptr, systemRead, destination, count, bytesRead);
}

bool File::readAt(long long offset, void* destination, unsigned int count,
                  unsigned int* bytesRead) const {
    const Handle* open = handle.get();
    auto systemRead = [open, offset](unsigned char* out, unsigned int wanted) -> long long {
        if (offset < 0)
            return -1;
        ssize_t got;
        do {
            got = ::pread(open->descriptor, out, wanted, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            open->failedRead(errno);
        return got;
    };
    return Shared::ReadWithOneCall(open != nullptr, systemRead, destination, count, bytesRead);
}

int File::systemError() const noexcept {
    return handle != nullptr ? handle->readError : error;
}

Ptrd::ErrorStatus File::readStatus() const noexcept {
    return handle != nullptr ? handle->readStatus : FileStatus::Open;
}

bool File::size(long long& size) const {
    struct stat status;
    if (handle == nullptr || ::fstat(handle->descriptor, &status) != 0)
        return false;
    size = status.st_size;
    return true;
}

bool File::seek(long long offset, FileSeekAnchor anchor) const {
    if (handle == nullptr || !Shared::KnownAnchor(anchor))
        return false;
    long long base = 0;
    if (anchor == FileSeekFromCurrent) {
        base = handle->position;
    } else if (anchor == FileSeekFromEnd) {
        // Only this anchor needs the system: the end is where lseek finds it.
        const off_t end = ::lseek(handle->descriptor, 0, SEEK_END);
        if (end < 0)
            return false;
        base = end;
    }
    long long target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return false;
    handle->position = target;
    return true;
}

} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane
