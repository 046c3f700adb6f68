// FileIO service, Win32 implementation: CreateFileW/ReadFile/SetFilePointerEx.
#include "platform/FileIO.h"
#include "platform/FileIOShared.h"
#include "text/Utf.h"

#include <string>

#include <windows.h>

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {

struct File::Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The GetLastError of the last failed read. Windows refuses what is not a plain file at the
    // open, so a failed read is never a refusal of the kind of file.
    mutable DWORD readError = 0;

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};

namespace {

// What a failed CreateFileW means.
constexpr Shared::ErrorMeaning<DWORD> OpenErrors[] = {
    {ERROR_FILE_NOT_FOUND, FileStatus::NotFound},
    {ERROR_PATH_NOT_FOUND, FileStatus::NotFound},
    {ERROR_ACCESS_DENIED, FileStatus::AccessDenied},
    {ERROR_SHARING_VIOLATION, FileStatus::AccessDenied},
    {ERROR_LOCK_VIOLATION, FileStatus::AccessDenied},
    {ERROR_INVALID_NAME, FileStatus::BadPath},
    {ERROR_BAD_PATHNAME, FileStatus::BadPath},
    {ERROR_FILENAME_EXCED_RANGE, FileStatus::BadPath},
    {ERROR_DIRECTORY, FileStatus::BadPath},
};

// A folder is refused with ERROR_ACCESS_DENIED; it is told apart from a real denial so that both
// targets give the same status.
Ptrd::ErrorStatus StatusOfOpenError(DWORD error, const wchar_t* path) {
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return FileStatus::NotAFile;
    }
    return Shared::StatusOfError(error, OpenErrors);
}

} // namespace

File File::openFile(const void* path, FileCharType charType, FileOpenMode openMode,
                    FileShareMode shareMode, FileCreationMode creationMode) {
    if (!Shared::ServedRequest(charType, openMode, shareMode, creationMode))
        return File(nullptr, FileStatus::BadRequest);

    // Allocated before the file is opened, so an allocation failure never leaves a handle behind.
    auto handle = std::make_shared<Handle>();
    std::wstring decoded;
    const auto* name = static_cast<const wchar_t*>(path);
    if (charType == FileCharSystem) {
        // A name of bytes is UTF-8 here; one that is not names no file.
        if (!PtIOLite::Text::DecodeUtf8(static_cast<const char*>(path), decoded,
                                        PtIOLite::Text::Utf8Decoding::Strict))
            return File(nullptr, FileStatus::BadPath);
        name = decoded.c_str();
    }
    // No security attributes: the handle is not inherited by child processes. The name goes to
    // the system unchanged, whatever UTF-16 it holds.
    handle->handle = ::CreateFileW(name, GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        return File(nullptr, StatusOfOpenError(code, name), static_cast<int>(code));
    }

    // Only plain files are drawings; a device (NUL, CON) or pipe reads differently or blocks.
    if (::GetFileType(handle->handle) != FILE_TYPE_DISK)
        return File(nullptr, FileStatus::NotAFile);
    return File(std::move(handle), FileStatus::Open);
}

bool File::readFromFile(void* destination, unsigned int count, unsigned int* bytesRead) const {
    const Handle* open = handle.get();
    auto systemRead = [open](unsigned char* out, unsigned int wanted) -> long long {
        DWORD got = 0;
        if (!::ReadFile(open->handle, out, wanted, &got, nullptr)) {
            open->readError = ::GetLastError();
            return -1;
        }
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
        // On a handle opened for synchronous reads the offset of the OVERLAPPED structure says
        // where the read starts; the call still waits for its bytes.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
        DWORD got = 0;
        if (!::ReadFile(open->handle, out, wanted, &got, &at)) {
            // A positioned read that starts at or past the end reports it as an error.
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF)
                return 0;
            open->readError = code;
            return -1;
        }
        return got;
    };
    return Shared::ReadWithOneCall(open != nullptr, systemRead, destination, count, bytesRead);
}

int File::systemError() const noexcept {
    return handle != nullptr ? static_cast<int>(handle->readError) : error;
}

Ptrd::ErrorStatus File::readStatus() const noexcept {
    if (handle == nullptr || handle->readError == 0)
        return FileStatus::Open;
    return FileStatus::OtherFailure;
}

bool File::size(long long& size) const {
    LARGE_INTEGER bytes;
    if (handle == nullptr || !::GetFileSizeEx(handle->handle, &bytes))
        return false;
    size = bytes.QuadPart;
    return true;
}

bool File::seek(long long offset, FileSeekAnchor anchor) const {
    static const DWORD method[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (handle == nullptr || !Shared::KnownAnchor(anchor))
        return false;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return ::SetFilePointerEx(handle->handle, distance, nullptr, method[anchor]) != 0;
}

} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane
