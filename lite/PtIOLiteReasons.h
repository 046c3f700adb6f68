/* PtIOLiteReasons.h - why the facts of a file are what they are: one reason per facts call, with
 * its short stable word, for the C and the C++ interface and for every front end that shows it
 * (a JSON field, a Python value, a line of text). Plain C; C++ compiles it too. */
#ifndef PTIOLITE_PTIOLITEREASONS_H
#define PTIOLITE_PTIOLITEREASONS_H

#include <stdint.h>

/* Each facts call gives exactly one reason: the first of these, in this order, that applies.
 * The reading of a file comes first, then what its name and its block lack:
 *   1. NOT_OPENED, NOT_A_FILE: the file could not be opened, or its first bytes not read (the
 *      system's error code beside it); or it is a folder, pipe or device, not a plain file.
 *   2. READ_FAILED: a read of the system failed (an I/O error, at the byte offset given): an error
 *      of that file, never a sign that it is no drawing.
 *   3. UNKNOWN_VERSION: the header carries no known version tag.
 *   4. NO_BLOCK: a version older than those whose header locates an application-information
 *      block.
 *   5. BLOCK_BEYOND_END: the header's block offset (given) lies at or beyond the end of the file.
 *   6. NO_SENTINEL: no sentinel within reach of the block offset (given).
 *   7. PREAMBLE_CUT: the file ends (at the offset given) between the sentinel and the first entry.
 *   8. COUNT_BEYOND_FILE: the entries that the count still claims where the file ends need more
 *      bytes than the file holds from there (the offset of the entry count given).
 *   9. ENTRY_CUT: the file ends inside entry K (the entry given, counted from 0) at byte B (the
 *      offset given: the file's size).
 *  10. NO_EXTENSION: the block was read whole, but the name lacks the drawing extension, so the
 *      Forgemont and Marlin answers are no.
 *  11. NO_FORGEMONT_SET, NO_MARLIN_SET: read whole, with the extension, and the file is neither a
 *      Forgemont nor a Marlin drawing: the block stores no Forgemont set; or it stores one but no
 *      Marlin set.
 *  12. READ_WHOLE: read whole, and none of the above. */
enum PtIOLiteReason {
    PTIOLITE_REASON_READ_WHOLE = 0,
    PTIOLITE_REASON_NOT_OPENED = 1,
    PTIOLITE_REASON_NOT_A_FILE = 2,
    PTIOLITE_REASON_READ_FAILED = 3,
    PTIOLITE_REASON_UNKNOWN_VERSION = 4,
    PTIOLITE_REASON_NO_BLOCK = 5,
    PTIOLITE_REASON_BLOCK_BEYOND_END = 6,
    PTIOLITE_REASON_NO_SENTINEL = 7,
    PTIOLITE_REASON_PREAMBLE_CUT = 8,
    PTIOLITE_REASON_COUNT_BEYOND_FILE = 9,
    PTIOLITE_REASON_ENTRY_CUT = 10,
    PTIOLITE_REASON_NO_EXTENSION = 11,
    PTIOLITE_REASON_NO_FORGEMONT_SET = 12,
    PTIOLITE_REASON_NO_MARLIN_SET = 13
};

/* One past the highest reason. */
#define PTIOLITE_REASON_COUNT 14

/* The reason's short word, the same in every front end ("no-sentinel", ...); "unknown" for a
 * number that is no reason. */
static inline const char* PtIOLite_ReasonWord(int32_t reason) {
    static const char* const words[PTIOLITE_REASON_COUNT] = {
        "read-whole",        "not-opened",  "not-a-file",        "read-failed",
        "unknown-version",   "no-block",    "block-beyond-end",  "no-sentinel",
        "preamble-cut",      "count-beyond-file", "entry-cut",   "no-extension",
        "no-forgemont-set",  "no-marlin-set"};
    return reason >= 0 && reason < PTIOLITE_REASON_COUNT ? words[reason] : "unknown";
}

/* Whether the reason gives a byte offset; ENTRY_CUT gives an entry besides. */
static inline int PtIOLite_ReasonHasOffset(int32_t reason) {
    return reason == PTIOLITE_REASON_READ_FAILED || reason == PTIOLITE_REASON_BLOCK_BEYOND_END ||
           reason == PTIOLITE_REASON_NO_SENTINEL || reason == PTIOLITE_REASON_PREAMBLE_CUT ||
           reason == PTIOLITE_REASON_COUNT_BEYOND_FILE || reason == PTIOLITE_REASON_ENTRY_CUT;
}

#endif /* PTIOLITE_PTIOLITEREASONS_H */
