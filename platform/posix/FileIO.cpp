// FileIO service, POSIX implementation: open and pread over the UTF-16 path converted to UTF-8
// (or the name's bytes as given); the shared file keeps its read position here.
#include "platform/FileIO.h"
#include "platform/FileIOShared.h"
#include "text/Utf.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {

static_assert(sizeof(off_t) >= sizeof(long long), "seek offsets need a 64-bit off_t");

namespace {

// What a failed open means. ELOOP and ENAMETOOLONG are names that no file can have.
constexpr Shared::ErrorMeaning<int> OpenErrors[] = {
    {ENOENT, FileStatus::NotFound},     {ENOTDIR, FileStatus::NotFound},
    {EACCES, FileStatus::AccessDenied}, {EPERM, FileStatus::AccessDenied},
    {ENAMETOOLONG, FileStatus::BadPath}, {ELOOP, FileStatus::BadPath},
};

int DescriptorOf(std::intptr_t native) noexcept {
    return static_cast<int>(native);
}

// Copies the units at units as bytes into bytes, up to the first unit that is 0 or beyond ASCII
// and at most limit of them; returns how many. The path of every query passes here: one compare
// a unit tells both ends (a unit of ASCII but 0, less one, is below 0x7F). Units are read only
// up to the terminator, never beyond the caller's text.
std::size_t CopyAsciiUnits(const char16_t* units, char* bytes, std::size_t limit) noexcept {
    std::size_t length = 0;
    while (length < limit && static_cast<char16_t>(units[length] - 1) < 0x7F) {
        bytes[length] = static_cast<char>(units[length]);
        ++length;
    }
    return length;
}

} // namespace

UniqueFile UniqueFile::openFile(const void* path, FileCharType charType, FileOpenMode openMode,
                                FileShareMode shareMode, FileCreationMode creationMode) {
    if (!Shared::ServedRequest(charType, openMode, shareMode, creationMode))
        return UniqueFile(NoNative, FileStatus::BadRequest, 0);

    // The UTF-8 name is built on the stack: the system refuses names of PATH_MAX bytes or more
    // (ENAMETOOLONG) anyway.
    char encodedName[PATH_MAX];
    const char* name = static_cast<const char*>(path);
    if (charType == FileCharUtf16) {
        // Most names are ASCII throughout: those units are their own bytes, copied without the
        // encoder; the encoder takes over from the first unit that is not.
        const auto* units = static_cast<const char16_t*>(path);
        std::size_t length = CopyAsciiUnits(units, encodedName, sizeof encodedName - 1);
        const bool encoded = PtIOLite::Text::EncodeUtf8Strict(
            units + length, sizeof encodedName - 1 - length,
            [&encodedName, &length](char byte) {
                if (length < sizeof encodedName - 1)
                    encodedName[length] = byte;
                ++length;
            });
        if (!encoded || length >= sizeof encodedName)
            return UniqueFile(NoNative, FileStatus::BadPath, 0);
        encodedName[length] = 0;
        name = encodedName;
    }

    // O_NONBLOCK keeps the open of a pipe without a writer, and the reads of a device, from
    // waiting. No fstat checks the kind of file: the positioned reads refuse a pipe (ESPIPE) or a
    // folder (EISDIR) by themselves, before a byte is taken from it, and a device that can be
    // positioned (a disk, /dev/zero) delivers its bytes as the disk devices of the Windows build
    // do, so that it reads as a drawing only when it holds one.
    int descriptor;
    do {
        descriptor = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        const int code = errno;
        return UniqueFile(NoNative, Shared::StatusOfError(code, OpenErrors), code);
    }
    return UniqueFile(descriptor, FileStatus::Open, 0);
}

void UniqueFile::close() noexcept {
    // Not retried on EINTR: Linux releases the descriptor whatever close reports, and a retry
    // could close a descriptor that another thread has been given meanwhile.
    if (native != NoNative)
        ::close(DescriptorOf(native));
    native = NoNative;
}

void UniqueFile::failedRead(int code) const noexcept {
    readError = code;
    // A folder refuses reads with EISDIR; a pipe, socket or terminal refuses a positioned one
    // with ESPIPE (or EINVAL).
    readState = code == EISDIR || code == ESPIPE || code == EINVAL ? FileStatus::NotAFile
                                                                   : FileStatus::OtherFailure;
}

bool UniqueFile::readAt(long long offset, void* destination, unsigned int count,
                        unsigned int* bytesRead) const {
    auto systemRead = [this, offset](unsigned char* out, unsigned int wanted) -> long long {
        if (offset < 0)
            return -1;
        ssize_t got;
        do {
            got = ::pread(DescriptorOf(native), out, wanted, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            failedRead(errno);
        return got;
    };
    return Shared::ReadWithOneCall(isOpen(), systemRead, destination, count, bytesRead);
}

bool UniqueFile::size(long long& size) const {
    struct stat status;
    if (!isOpen() || ::fstat(DescriptorOf(native), &status) != 0)
        return false;
    size = status.st_size;
    return true;
}

// The shared file's reads are preads at the position its handle keeps, which copies share as
// they share the descriptor: a seek from the start or the current position costs no system call.
bool File::readFromFile(void* destination, unsigned int count, unsigned int* bytesRead) const {
    if (handle == nullptr)
        return UniqueFile().readAt(0, destination, count, bytesRead);
    if (!handle->file.readAt(handle->position, destination, count, bytesRead))
        return false;
    handle->position += *bytesRead;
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
        const off_t end = ::lseek(DescriptorOf(handle->file.native), 0, SEEK_END);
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
