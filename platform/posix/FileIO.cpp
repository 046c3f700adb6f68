// FileIO service, POSIX implementation: open/read/lseek over the UTF-16 path converted to UTF-8.
#include "platform/FileIO.h"
#include "platform/FileIOShared.h"
#include "platform/posix/Utf8.h"

#include <cerrno>
#include <cstddef>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {

static_assert(sizeof(off_t) >= sizeof(long long), "seek offsets need a 64-bit off_t");

struct File::Handle {
    int descriptor = -1;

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
    // never leaves a descriptor behind.
    auto handle = std::make_shared<Handle>();
    std::string name;
    if (!Posix::EncodeUtf8(static_cast<const char16_t*>(path), name.max_size(),
                           [&name](char byte) { name += byte; }))
        return File(nullptr, FileStatus::BadPath);

    // O_NONBLOCK keeps the open of a pipe without a writer from waiting forever; it has no
    // effect on the plain files that are read afterwards.
    int descriptor;
    do {
        descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return File(nullptr, Shared::StatusOfError(errno, OpenErrors));
    handle->descriptor = descriptor;

    // Only plain files are drawings; a folder, device or pipe would read differently on the two
    // targets, or block.
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return File(nullptr, FileStatus::OtherFailure);
    if (!S_ISREG(info.st_mode))
        return File(nullptr, FileStatus::NotAFile);
    return File(std::move(handle), FileStatus::Open);
}

bool File::readFromFile(void* destination, unsigned int count, unsigned int* bytesRead) const {
    const Handle* open = handle.get();
    auto readOnce = [open](unsigned char* out, unsigned int wanted) -> long long {
        ssize_t got;
        do {
            got = ::read(open->descriptor, out, wanted);
        } while (got < 0 && errno == EINTR);
        return got;
    };
    return Shared::ReadUntilFullOrEnd(open != nullptr, readOnce, destination, count, bytesRead);
}

bool File::seek(long long offset, FileSeekAnchor anchor) const {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (handle == nullptr || !Shared::KnownAnchor(anchor))
        return false;
    return ::lseek(handle->descriptor, static_cast<off_t>(offset), whence[anchor]) >= 0;
}

} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane
