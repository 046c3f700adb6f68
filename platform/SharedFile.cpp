// SharedFile.cpp - the operations of the shared File that only pass on to its UniqueFile, the same
// on every target.
#include "platform/FileIO.h"
#include "platform/FileIOShared.h"

namespace Norvane {
namespace Plotrane {
namespace PAL {
namespace FileIO {

File File::openFile(const void* path, FileCharType charType, FileOpenMode openMode,
                    FileShareMode shareMode, FileCreationMode creationMode) {
    // Allocated before the file is opened, so an allocation failure never leaves a descriptor
    // or handle behind.
    auto handle = std::make_shared<Handle>();
    handle->file = UniqueFile::openFile(path, charType, openMode, shareMode, creationMode);
    if (!handle->file.isOpen())
        return File(nullptr, handle->file.status, handle->file.error);
    return File(std::move(handle), FileStatus::Open);
}

bool File::readAt(long long offset, void* destination, unsigned int count,
                  unsigned int* bytesRead) const {
    if (handle == nullptr)
        return UniqueFile().readAt(offset, destination, count, bytesRead);
    return handle->file.readAt(offset, destination, count, bytesRead);
}

int File::systemError() const noexcept {
    return handle != nullptr ? handle->file.systemError() : error;
}

Ptrd::ErrorStatus File::readStatus() const noexcept {
    return handle != nullptr ? handle->file.readStatus() : FileStatus::Open;
}

bool File::size(long long& size) const {
    return handle != nullptr && handle->file.size(size);
}

} // namespace FileIO
} // namespace PAL
} // namespace Plotrane
} // namespace Norvane
