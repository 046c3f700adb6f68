// DrawingAnswers.h - what the exported drawing queries conclude from the property texts they
// read, shared by the queries one by one and by the facts query, which reads them all at once.
#ifndef PTIOLITE_LITE_DRAWINGANSWERS_H
#define PTIOLITE_LITE_DRAWINGANSWERS_H

#include "PtIOLite.h"

#include <cstdint>

namespace PtIOLite {

// What GetForgemontFileVersion answers for the text of the version property.
struct FileVersionAnswer {
    bool result = false;
    // Whether major and minor are written; they are also on some false results.
    bool majorMinorWritten = false;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    // Written on true only.
    WideString versionText;
};
// stored is zero-terminated, as every text below: the texts of a set hold no unit 0.
FileVersionAnswer ReadFileVersion(const WideChar* stored);
// The same answer, written over answer, whose version text keeps its room: for a caller that
// reads the versions of many files into one text.
void ReadFileVersion(const WideChar* stored, FileVersionAnswer& answer);

// The Forgemont marker: any non-empty text marks a Forgemont drawing.
inline bool IsForgemontMarker(const WideChar* marker) {
    return marker[0] != 0;
}

// The Marlin marker: any non-empty text marks a Marlin drawing.
inline bool IsMarlinMarker(const WideChar* marker) {
    return marker[0] != 0;
}

// The Marlin number pair in the text of its property: the numbers before and after the first dot.
// written is false, and the numbers are not to be written, when the text holds no dot.
struct MarlinPairAnswer {
    bool written = false;
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;
};
MarlinPairAnswer ReadMarlinPair(const WideChar* stored);

} // namespace PtIOLite

#endif // PTIOLITE_LITE_DRAWINGANSWERS_H
