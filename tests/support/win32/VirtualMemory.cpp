// VirtualMemory.cpp - address-space tricks for tests, on Win32 file mappings and reservations.
#include "support/VirtualMemory.h"

#include <windows.h>

namespace PtIOLite::TestSupport {

namespace {

// Room behind the chunks for the terminator: one allocation granule of zeros.
constexpr std::size_t TailBytes = 65536;

} // namespace

RepeatedText::RepeatedText(std::size_t chunks) : chunks_(chunks) {
    HANDLE chunk = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(ChunkBytes), nullptr);
    if (chunk == nullptr)
        return;
    mapping_ = chunk;
    auto* units = static_cast<WideChar*>(MapViewOfFile(chunk, FILE_MAP_WRITE, 0, 0, ChunkBytes));
    if (units == nullptr)
        return;
    for (std::size_t i = 0; i < ChunkUnits; ++i)
        units[i] = 'x';
    UnmapViewOfFile(units);
    // Views cannot be placed inside a reservation: find a free range, let it go and map the views
    // into it at once; another thread may take part of it meanwhile, so try a few times.
    for (int attempt = 0; attempt < 5 && base_ == nullptr; ++attempt) {
        char* base = static_cast<char*>(
            VirtualAlloc(nullptr, chunks * ChunkBytes + TailBytes, MEM_RESERVE, PAGE_NOACCESS));
        if (base == nullptr)
            return;
        VirtualFree(base, 0, MEM_RELEASE);
        std::size_t views = 0;
        while (views < chunks &&
               MapViewOfFileEx(chunk, FILE_MAP_READ, 0, 0, ChunkBytes, base + views * ChunkBytes) != nullptr)
            ++views;
        if (views == chunks && VirtualAlloc(base + chunks * ChunkBytes, TailBytes, MEM_RESERVE | MEM_COMMIT,
                                            PAGE_READONLY) != nullptr) {
            base_ = base;
            break;
        }
        while (views > 0)
            UnmapViewOfFile(base + --views * ChunkBytes);
    }
}

RepeatedText::~RepeatedText() {
    if (base_ != nullptr) {
        char* base = static_cast<char*>(base_);
        for (std::size_t i = 0; i < chunks_; ++i)
            UnmapViewOfFile(base + i * ChunkBytes);
        VirtualFree(base + chunks_ * ChunkBytes, 0, MEM_RELEASE);
    }
    if (mapping_ != nullptr)
        CloseHandle(mapping_);
}

UnitsAtPageEnd::UnitsAtPageEnd(std::size_t units) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    if (units * sizeof(WideChar) > page)
        return;
    void* base = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == nullptr)
        return;
    base_ = base;
    DWORD before = 0;
    if (VirtualProtect(static_cast<char*>(base) + page, page, PAGE_NOACCESS, &before))
        units_ = reinterpret_cast<WideChar*>(static_cast<char*>(base) + page) - units;
}

UnitsAtPageEnd::~UnitsAtPageEnd() {
    if (base_ != nullptr)
        VirtualFree(base_, 0, MEM_RELEASE);
}

// Wine keeps a byte of bookkeeping per reserved page, so exhausting the 128 TiB of a process
// would cost 32 GiB.
bool AddressSpaceHog::Available() noexcept { return false; }

AddressSpaceHog::AddressSpaceHog() noexcept {}

AddressSpaceHog::~AddressSpaceHog() {}

} // namespace PtIOLite::TestSupport
