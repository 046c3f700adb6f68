// Summary.cpp - counts the files of a run and says how it went.
#include "answers/Summary.h"

namespace PtIOLite::Answers {

namespace {

// Only exactly 1 takes the singular, so zero reads "0 files".
std::string Count(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

void Tally::add(bool readable, bool isForgemont, bool isMarlin, bool drawing) {
    ++files;
    // The other flags of an unreadable file are ignored, so each call raises either unreadable or
    // read, and files stays their sum.
    if (!readable) {
        ++unreadable;
        return;
    }
    ++read;
    // These three overlap: one file may raise several, so they need not add up to read.
    forgemont += isForgemont ? 1 : 0;
    marlin += isMarlin ? 1 : 0;
    notDrawings += drawing ? 0 : 1;
}

void Tally::add(const Tally& other) {
    files += other.files;
    read += other.read;
    forgemont += other.forgemont;
    marlin += other.marlin;
    notDrawings += other.notDrawings;
    unreadable += other.unreadable;
}

// For example "3 files: 2 read (1 Forgemont, 0 Marlin, 1 not a drawing), 1 unreadable".
std::string Tally::text() const {
    return Count(files, "file", "files") + ": " + std::to_string(read) + " read (" +
           std::to_string(forgemont) + " Forgemont, " + std::to_string(marlin) + " Marlin, " +
           Count(notDrawings, "not a drawing", "not drawings") + "), " +
           std::to_string(unreadable) + " unreadable";
}

} // namespace PtIOLite::Answers
