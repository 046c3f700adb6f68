// FolderListing.h - what listing a folder tells of its entries, and the POSIX listing, which
// takes the type of each entry from the listing itself and keeps the names as bytes in one
// buffer, so that a folder of many drawings costs few system calls and few allocations.
#ifndef PTIOLITE_ANSWERS_FOLDERLISTING_H
#define PTIOLITE_ANSWERS_FOLDERLISTING_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PtIOLite::Answers {

// What a walk makes of one entry of a folder.
struct EntryKinds {
    enum Kind {
        Folder,        // entered
        File,          // read, with the drawing extension
        LinkedFolder,  // a symbolic link to a folder: not entered, so that a link makes no cycle
        Other,         // a pipe, socket or device: never read, since it may block or never end
        BrokenLink,    // a symbolic link whose target could not be found: reason says why
        Unknown,       // its type could not be found: reason says why
    };
};

#ifndef _WIN32
// The entries of one folder, "." and ".." left out, sorted by the bytes of their names. The type
// that the listing gives is taken as it is (no status query per entry); only a link's target, and
// an entry of a listing that gives no type, are looked at.
class PosixFolderListing {
public:
    // Lists folder; false, with the system's reason, when it cannot be opened or read to its end.
    // Nothing of it stays open afterwards.
    bool list(const std::string& folder, std::string& reason);

    std::size_t size() const { return entries_.size(); }
    std::size_t leafBytes() const { return leaves_.size(); }
    std::string_view leaf(std::size_t i) const {
        return {leaves_.data() + entries_[i].offset, entries_[i].length};
    }
    EntryKinds::Kind kind(std::size_t i) const { return entries_[i].kind; }
    // The system's reason for a broken link or an unknown type; empty for the others.
    std::string reason(std::size_t i) const;

private:
    struct Entry {
        // The name's first 16 bytes as two big-endian numbers, zeros after its end: most names
        // of a folder of drawings differ in them, so that most comparisons need no more.
        std::uint64_t key[2];
        std::uint32_t offset;
        std::uint32_t length;
        EntryKinds::Kind kind;
        int error;  // errno of the status query that failed, else 0
    };
    void sortByName();

    std::string leaves_;  // every name, one after the other
    std::vector<Entry> entries_;
};
#endif

} // namespace PtIOLite::Answers

#endif // PTIOLITE_ANSWERS_FOLDERLISTING_H
