// ScriptedFile.h - a stand-in for the platform file that serves BufferedFile from memory, counts
// every file call and fails on request. It replaces the platform implementation at link time in
// the buffered-reader suite only, so that BufferedFile itself is tested as it is built.
#ifndef PTIOLITE_TESTS_DRAWING_SCRIPTEDFILE_H
#define PTIOLITE_TESTS_DRAWING_SCRIPTEDFILE_H

#include "platform/FileIO.h"

#include <climits>
#include <cstddef>
#include <vector>

namespace PtIOLite {
namespace Scripted {

// What the file holds and how it misbehaves.
struct FileScript {
    std::vector<unsigned char> content;
    // A read delivers at most this many bytes, as a short refill would.
    unsigned int maxPerRead = UINT_MAX;
    // The readFromFile call on this script (counted from 0) that fails; -1 for none.
    int failingRead = -1;
    // Every read reports one byte more than it was asked for (a broken platform).
    bool overReports = false;

    std::size_t position = 0;
    int readsMade = 0;
};

// Every readFromFile and seek made on any File, null files included, since the last reset.
struct FileCalls {
    int reads = 0;
    int seeks = 0;
};
FileCalls& Calls();

// An open File over the script, which must outlive it.
Norvane::Plotrane::PAL::FileIO::File Open(FileScript& script);

} // namespace Scripted
} // namespace PtIOLite

#endif // PTIOLITE_TESTS_DRAWING_SCRIPTEDFILE_H
