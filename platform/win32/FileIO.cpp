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

// INVALID_HANDLE_VALUE, which CreateFileW gives for a file it could not open, is the handle -1:
// UniqueFile's NoNative.
HANDLE HandleOf(std::intptr_t native) noexcept {
    return reinterpret_cast<HANDLE>(native);
}

} // namespace

UniqueFile UniqueFile::openFile(const void* path, FileCharType charType, FileOpenMode openMode,
                                FileShareMode shareMode, FileCreationMode creationMode) {
    if (!Shared::ServedRequest(charType, openMode, shareMode, creationMode))
        return UniqueFile(NoNative, FileStatus::BadRequest, 0);

    std::wstring decoded;
    const auto* name = static_cast<const wchar_t*>(path);
    if (charType == FileCharSystem) {
        // A name of bytes is UTF-8 here; one that is not names no file.
        if (!PtIOLite::Text::DecodeUtf8(static_cast<const char*>(path), decoded,
                                        PtIOLite::Text::Utf8Decoding::Strict))
            return UniqueFile(NoNative, FileStatus::BadPath, 0);
        name = decoded.c_str();
    }
    // No security attributes: the handle is not inherited by child processes. The name goes to
    // the system unchanged, whatever UTF-16 it holds.
    UniqueFile file(reinterpret_cast<std::intptr_t>(::CreateFileW(
                        name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
                    FileStatus::Open, 0);
    if (!file.isOpen()) {
        const DWORD code = ::GetLastError();
        file.status = StatusOfOpenError(code, name);
        file.error = static_cast<int>(code);
        return file;
    }

    // Only plain files are drawings; a device (NUL, CON) or pipe reads differently or blocks.
    if (::GetFileType(HandleOf(file.native)) != FILE_TYPE_DISK)
        return UniqueFile(NoNative, FileStatus::NotAFile, 0);
    return file;
}

void UniqueFile::close() noexcept {
    if (native != NoNative)
        ::CloseHandle(HandleOf(native));
    native = NoNative;
}

// Windows refuses what is not a plain file at the open, so a failed read is never a refusal of
// the kind of file.
void UniqueFile::failedRead(int code) const noexcept {
    readError = code;
    readState = FileStatus::OtherFailure;
}

bool UniqueFile::readAt(long long offset, void* destination, unsigned int count,
                        unsigned int* bytesRead) const {
    auto systemRead = [this, offset](unsigned char* out, unsigned int wanted) -> long long {
        if (offset < 0)
            return -1;
        // On a handle opened for synchronous reads the offset of the OVERLAPPED structure says
        // where the read starts; the call still waits for its bytes.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
        DWORD got = 0;
        if (!::ReadFile(HandleOf(native), out, wanted, &got, &at)) {
            // A positioned read that starts at or past the end reports it as an error.
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF)
                return 0;
            failedRead(static_cast<int>(code));
            return -1;
        }
        return got;
    };
    return Shared::ReadWithOneCall(isOpen(), systemRead, destination, count, bytesRead);
}

bool UniqueFile::size(long long& size) const {
    LARGE_INTEGER bytes;
    if (!isOpen() || !::GetFileSizeEx(HandleOf(native), &bytes))
        return false;
    size = bytes.QuadPart;
    return true;
}

// The shared file reads at the handle's own position, which the system keeps.
bool File::readFromFile(void* destination, unsigned int count, unsigned int* bytesRead) const {
    const UniqueFile* open = handle != nullptr ? &handle->file : nullptr;
    auto systemRead = [open](unsigned char* out, unsigned int wanted) -> long long {
        DWORD got = 0;
        if (!::ReadFile(HandleOf(open->native), out, wanted, &got, nullptr)) {
            open->failedRead(static_cast<int>(::GetLastError()));
            return -1;
        }
        return got;
    };
    return Shared::ReadWithOneCall(open != nullptr, systemRead, destination, count, bytesRead);
}

bool File::seek(long long offset, FileSeekAnchor anchor) const {
    static const DWORD method[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (handle == nullptr || !Shared::KnownAnchor(anchor))
        return false;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return ::SetFilePointerEx(HandleOf(handle->file.native), distance, nullptr, method[anchor]) != 0;
}

} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane
