// PosixListing.cpp - lists a folder with readdir: one getdents call per many entries, the type of
// each from the listing, the names in one buffer and sorted by offsets into it.
#include "answers/FolderListing.h"

#include "common/Platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PtIOLite::Answers {

namespace {

// The kind of what a link points to, or of an entry whose own status was taken.
EntryKinds::Kind KindOfStatus(const struct stat& status, bool throughLink) {
    if (S_ISDIR(status.st_mode))
        return throughLink ? EntryKinds::LinkedFolder : EntryKinds::Folder;
    return S_ISREG(status.st_mode) ? EntryKinds::File : EntryKinds::Other;
}

// A link's kind from its target: a dangling or looping link is broken, with the reason.
EntryKinds::Kind KindOfLink(int folder, const char* leaf, int& error) {
    struct stat target;
    if (::fstatat(folder, leaf, &target, 0) != 0) {
        error = errno;
        return EntryKinds::BrokenLink;
    }
    return KindOfStatus(target, true);
}

EntryKinds::Kind KindOf(int folder, const dirent& entry, int& error) {
    switch (entry.d_type) {
    case DT_DIR: return EntryKinds::Folder;
    case DT_REG: return EntryKinds::File;
    case DT_LNK: return KindOfLink(folder, entry.d_name, error);
    case DT_UNKNOWN: break;
    default: return EntryKinds::Other;  // a pipe, socket or device
    }
    // A file system that gives no types in its listing: the entry's own status tells.
    struct stat status;
    if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return EntryKinds::Unknown;
    }
    if (S_ISLNK(status.st_mode))
        return KindOfLink(folder, entry.d_name, error);
    return KindOfStatus(status, false);
}

// The sort key of a name (PosixFolderListing::Entry::key): its first 16 bytes, zeros after its
// end, read as two big-endian numbers.
void KeyOf(const char* name, std::size_t length, std::uint64_t (&key)[2]) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, name, std::min<std::size_t>(length, sizeof bytes));
    for (std::size_t half = 0; half < 2; ++half) {
        std::uint64_t number = 0;
        for (std::size_t i = 0; i < 8; ++i)
            number = number << 8 | bytes[8 * half + i];
        key[half] = number;
    }
}

// Closes the listing on every path, an exception's included.
struct FolderStream {
    DIR* stream = nullptr;
    ~FolderStream() {
        if (stream)
            ::closedir(stream);
    }
};

} // namespace

bool PosixFolderListing::list(const std::string& folder, std::string& reason) {
    leaves_.clear();
    entries_.clear();
    FolderStream folderStream;
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 || (folderStream.stream = ::fdopendir(descriptor)) == nullptr) {
        reason = Tools::SystemErrorText(errno);
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folderStream.stream);
        if (entry == nullptr) {
            if (errno != 0) {
                reason = Tools::SystemErrorText(errno);
                return false;
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const std::size_t length = std::strlen(name);
        if (leaves_.size() + length > std::numeric_limits<std::uint32_t>::max()) {
            reason = Tools::SystemErrorText(EOVERFLOW);
            return false;
        }
        Entry listed{{}, static_cast<std::uint32_t>(leaves_.size()),
                     static_cast<std::uint32_t>(length), EntryKinds::Other, 0};
        KeyOf(name, length, listed.key);
        listed.kind = KindOf(::dirfd(folderStream.stream), *entry, listed.error);
        leaves_.append(name, length);
        entries_.push_back(listed);
    }
    sortByName();
    return true;
}

void PosixFolderListing::sortByName() {
    // Byte order of the names, as std::string compares them: code point order for UTF-8, the
    // same on every platform. A name holds no NUL, so names with the same key are the same name
    // or both longer than it, and then their remainders decide.
    const char* leaves = leaves_.data();
    const auto before = [leaves](const Entry& a, const Entry& b) {
        if (a.key[0] != b.key[0])
            return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1])
            return a.key[1] < b.key[1];
        constexpr std::uint32_t Keyed = 16;
        return std::string_view(leaves + a.offset, a.length).substr(std::min(a.length, Keyed)) <
               std::string_view(leaves + b.offset, b.length).substr(std::min(b.length, Keyed));
    };
    constexpr std::size_t FewEntries = 256;
    if (entries_.size() < FewEntries) {
        std::sort(entries_.begin(), entries_.end(), before);
        return;
    }

    // A large folder is sorted by its keys' bytes, the last byte first (a stable pass each),
    // which costs a few passes over the entries where comparisons would cost a dozen: a byte that
    // is the same in every key (a common prefix, the zeros after short names) needs no pass.
    constexpr std::size_t KeyBytes = 16;
    const auto byteOf = [](const Entry& entry, std::size_t b) {
        return static_cast<unsigned>(entry.key[b / 8] >> (8 * (7 - b % 8)) & 0xFF);
    };
    std::vector<std::array<std::size_t, 256>> counts(KeyBytes);
    for (std::array<std::size_t, 256>& count : counts)
        count.fill(0);
    for (const Entry& entry : entries_)
        for (std::size_t b = 0; b < KeyBytes; ++b)
            ++counts[b][byteOf(entry, b)];
    std::vector<Entry> sorted(entries_.size());
    for (std::size_t b = KeyBytes; b-- > 0;) {
        std::array<std::size_t, 256>& count = counts[b];
        if (std::find(count.begin(), count.end(), entries_.size()) != count.end())
            continue;  // every key holds the same byte here
        std::size_t start = 0;
        for (std::size_t& slot : count)
            start += std::exchange(slot, start);
        for (const Entry& entry : entries_)
            sorted[count[byteOf(entry, b)]++] = entry;
        entries_.swap(sorted);
    }
    // Names alike in all their first 16 bytes now lie side by side: their remainders decide.
    for (auto run = entries_.begin(); run != entries_.end();) {
        const auto end = std::find_if(run + 1, entries_.end(), [&](const Entry& entry) {
            return entry.key[0] != run->key[0] || entry.key[1] != run->key[1];
        });
        if (end - run > 1)
            std::sort(run, end, before);
        run = end;
    }
}

std::string PosixFolderListing::reason(std::size_t i) const {
    return entries_[i].error != 0 ? Tools::SystemErrorText(entries_[i].error) : std::string();
}

} // namespace PtIOLite::Answers
