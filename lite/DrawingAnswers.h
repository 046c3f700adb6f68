// DrawingAnswers.h - what the exported drawing queries conclude from the property texts they
// read, shared by the queries one by one and by the facts query, which reads them all at once.
#ifndef PTIOLITE_LITE_DRAWINGANSWERS_H
#define PTIOLITE_LITE_DRAWINGANSWERS_H

#include "PtIOLite.h"

#include <cstdint>

namespace PtIOLite {

// The text that a text getter gives for a variant query's result: the value when the query found
// a text, and the empty text otherwise (also for a property stored as a number, a boolean or a
// time).
WideString TextOfProperty(bool found, const PtQdrPropVariant& value);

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
FileVersionAnswer ReadFileVersion(const WideString& stored);

// The Forgemont marker: any non-empty text marks a Forgemont drawing.
inline bool IsForgemontMarker(const WideString& marker) {
    return !marker.empty();
}

// The Marlin marker: any non-empty text marks a Marlin drawing.
inline bool IsMarlinMarker(const WideString& marker) {
    return !marker.empty();
}

// The Marlin number pair in the text of its property: the numbers before and after the first dot.
// written is false, and the numbers are not to be written, when the text holds no dot.
struct MarlinPairAnswer {
    bool written = false;
    std::int32_t beforeDot = 0;
    std::int32_t afterDot = 0;
};
MarlinPairAnswer ReadMarlinPair(const WideString& stored);

} // namespace PtIOLite

#endif // PTIOLITE_LITE_DRAWINGANSWERS_H
