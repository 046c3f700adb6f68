// Module service, POSIX implementation: the dynamic loader's list of loaded objects
// (dl_iterate_phdr), dlopen with full paths and dlinfo for a module's path; paths are UTF-8 at the
// system's side.
#include "platform/Module.h"
#include "text/Utf.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace Norvane::Plotrane::PAL::Module {
namespace {

// The UTF-8 form of a text of at most PathCapacity - 1 units: each unit takes at most three bytes
// (a surrogate pair, two units, takes four).
constexpr std::size_t Utf8Capacity = (PathCapacity - 1) * 3 + 1;

// The UTF-8 form of a zero-terminated UTF-16 text into out. False for a text longer than
// PathCapacity - 1 units or with a lone surrogate, which no file name on this side can carry.
bool ToUtf8(const WideChar* text, char (&out)[Utf8Capacity]) noexcept {
    std::size_t used = 0;
    if (!PtIOLite::Text::EncodeUtf8Strict(text, PathCapacity - 1, [&out, &used](char byte) { out[used++] = byte; }))
        return false;
    out[used] = 0;
    return true;
}

// The UTF-16 form of a zero-terminated UTF-8 text into path. False, with path emptied, for
// malformed UTF-8 (overlong forms and encoded surrogates included) and for a result of
// PathCapacity units or more.
bool ToUtf16(const char* text, PathBuffer& path) noexcept {
    std::size_t used = 0;
    bool fits = true;
    const bool wellFormed = PtIOLite::Text::DecodeUtf8Strict<WideChar>(
        text, [&path, &used, &fits](WideChar unit) {
            if (used < PathCapacity - 1)
                path.units[used++] = unit;
            else
                fits = false;
        });
    if (!wellFormed || !fits) {
        path.units[0] = 0;
        return false;
    }
    path.units[used] = 0;
    return true;
}

std::size_t Length(const WideChar* text) noexcept {
    return std::char_traits<WideChar>::length(text);
}

char FoldAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when fileName is name, ASCII letter case ignored, or name followed by a version: one or
// more groups of a dot and digits ("libx.so.1", "libx.so.1.0.0").
bool FileNameMatches(const char* fileName, const char* name) noexcept {
    while (*name != 0) {
        if (FoldAscii(*fileName) != FoldAscii(*name))
            return false;
        ++fileName;
        ++name;
    }
    while (*fileName == '.') {
        ++fileName;
        if (*fileName < '0' || *fileName > '9')
            return false;
        while (*fileName >= '0' && *fileName <= '9')
            ++fileName;
    }
    return *fileName == 0;
}

// What the walk over the loaded objects looks for and what it found. The path is copied out
// because dlopen must not be called while the walk holds the loader's list.
struct Search {
    const char* name;
    char path[4096];
    bool found;
};

int VisitLoaded(dl_phdr_info* info, std::size_t, void* data) noexcept {
    auto* search = static_cast<Search*>(data);
    const char* objectPath = info->dlpi_name;
    // The main program and the kernel's virtual object may carry an empty name: nothing to match.
    if (objectPath == nullptr || objectPath[0] == 0)
        return 0;
    const char* slash = std::strrchr(objectPath, '/');
    if (!FileNameMatches(slash != nullptr ? slash + 1 : objectPath, search->name))
        return 0;
    const std::size_t bytes = std::strlen(objectPath);
    // A path longer than any the system opens cannot be asked for again; look further.
    if (bytes >= sizeof search->path)
        return 0;
    std::memcpy(search->path, objectPath, bytes + 1);
    search->found = true;
    return 1;
}

// Room for a mapped file's path as the system lists it.
constexpr std::size_t MappedPathCapacity = 4096;

// The full path of the file mapped at address, from the process's listing of its mappings
// (/proc/self/maps: "start-end perms offset device inode path"). False when no file mapping holds
// the address, the listing cannot be read, or the path does not fit. Reads through a fixed buffer,
// so that it allocates nothing.
bool MappedFilePath(const void* address, char (&path)[MappedPathCapacity]) noexcept {
    int listing;
    do {
        listing = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    } while (listing < 0 && errno == EINTR);
    if (listing < 0)
        return false;
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    char chunk[8192];
    std::size_t held = 0;   // bytes of chunk not yet taken as lines
    bool done = false;      // the mapping that holds the address was seen
    bool found = false;
    while (!done) {
        const ssize_t got = ::read(listing, chunk + held, sizeof chunk - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        held += static_cast<std::size_t>(got);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < held && !done; ++i) {
            if (chunk[i] != '\n')
                continue;
            chunk[i] = 0;
            const char* line = chunk + lineStart;
            lineStart = i + 1;
            unsigned long long start = 0;
            unsigned long long end = 0;
            int pathAt = 0;
            if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 ||
                wanted < start || wanted >= end)
                continue;
            done = true;
            const char* file = line + pathAt;
            const std::size_t bytes = std::strlen(file);
            if (file[0] == '/' && bytes < MappedPathCapacity) {
                std::memcpy(path, file, bytes + 1);
                found = true;
            }
        }
        // The unfinished last line waits for the next read; a line longer than the chunk names
        // no path that fits anyway.
        held -= lineStart;
        std::memmove(chunk, chunk + lineStart, held);
        if (held == sizeof chunk)
            held = 0;
    }
    ::close(listing);
    return found;
}

} // namespace

Handle FindLoaded(const WideChar* fileName) noexcept {
    char name[Utf8Capacity];
    if (!ToUtf8(fileName, name) || name[0] == 0)
        return nullptr;
    Search search{name, {}, false};
    dl_iterate_phdr(VisitLoaded, &search);
    if (!search.found)
        return nullptr;
    // RTLD_NOLOAD hands out the handle of the object already loaded (null if it went away since
    // the walk) and takes a reference, given back at once: finding a module must not keep it.
    // RTLD_LAZY so that the object's binding mode is left as it is.
    void* module = dlopen(search.path, RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr)
        return nullptr;
    dlclose(module);
    return static_cast<Handle>(module);
}

bool ModuleFilePath(Handle module, PathBuffer& path) noexcept {
    path.units[0] = 0;
    if (module == nullptr)
        return false;
    link_map* map = nullptr;
    if (dlinfo(static_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr)
        return false;
    if (map->l_name[0] == '/')
        return ToUtf16(map->l_name, path);
    // An object loaded by a relative path keeps that path, which no longer says where the file is
    // once the working folder changes. The system's listing of the process's mappings names the
    // file in full, as Windows always does.
    char mapped[MappedPathCapacity];
    return MappedFilePath(map->l_ld, mapped) && ToUtf16(mapped, path);
}

bool RemoveFileName(PathBuffer& path) noexcept {
    std::size_t units = Length(path.units);
    while (units > 0 && path.units[units - 1] != u'/')
        --units;
    if (units == 0) {
        if (path.units[0] == 0)
            return false;
        path.units[0] = 0;
        return true;
    }
    // units - 1 is the last separator. The root keeps its one; "/" alone has nothing to cut.
    const std::size_t keep = units == 1 ? 1 : units - 1;
    if (path.units[keep] == 0)
        return false;
    path.units[keep] = 0;
    return true;
}

bool AppendFileName(PathBuffer& path, const WideChar* fileName) noexcept {
    const std::size_t units = Length(path.units);
    const bool separator = units > 0 && path.units[units - 1] != u'/';
    const std::size_t nameUnits = Length(fileName);
    if (!AppendedPathFits(units, separator, nameUnits))
        return false;
    std::size_t at = units;
    if (separator)
        path.units[at++] = u'/';
    std::memcpy(path.units + at, fileName, nameUnits * sizeof(WideChar));
    path.units[at + nameUnits] = 0;
    return true;
}

Handle LoadByPath(const WideChar* path) noexcept {
    char bytes[Utf8Capacity];
    // Only a full path: dlopen searches the library path for a bare name, and resolves a relative
    // one against the working folder.
    if (!ToUtf8(path, bytes) || bytes[0] != '/')
        return nullptr;
    return static_cast<Handle>(dlopen(bytes, RTLD_NOW));
}

} // namespace Norvane::Plotrane::PAL::Module
