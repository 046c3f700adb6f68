// PathLength.h - folders of a chosen path length, for tests of the limits of module paths.
#ifndef PTIOLITE_TESTS_SUPPORT_PATHLENGTH_H
#define PTIOLITE_TESTS_SUPPORT_PATHLENGTH_H

#include <cstddef>
#include <filesystem>
#include <string>

namespace PtIOLite::TestSupport {

// A folder below base in which a file name of nameUnits UTF-16 units makes a path of exactly
// totalUnits units. The padding holds a letter outside ASCII and one outside the 16-bit range, so
// that UTF-16 units and UTF-8 bytes differ, and is split into elements that a file system takes.
// The folder is not made; a padding of one unit cannot be made, and the path then
// comes out one unit short.
inline std::filesystem::path FolderForPathLength(const std::filesystem::path& base,
                                                 std::size_t nameUnits, std::size_t totalUnits) {
    std::size_t padding = totalUnits - base.u16string().size() - 1 - nameUnits;
    std::filesystem::path folder = base;
    const std::u16string marks = {0x00E9, 0xD834, 0xDD1E}; // e acute; the G clef, a pair
    while (padding > 0) {
        // Each element brings its separator; at most 100 units, so never more than 255 bytes, and
        // never leaving a single unit, which no element can fill.
        std::size_t units = padding - 1 > 100 ? 100 : padding - 1;
        if (padding - (units + 1) == 1)
            --units;
        if (units == 0)
            break;
        std::u16string name = units >= marks.size() ? marks : std::u16string();
        name.append(units - name.size(), u'd');
        folder /= std::filesystem::path(name);
        padding -= units + 1;
    }
    return folder;
}

} // namespace PtIOLite::TestSupport

#endif // PTIOLITE_TESTS_SUPPORT_PATHLENGTH_H
