// StandardInput.h - qdrinfo's "-": one drawing read from standard input, which may be a pipe.
#ifndef PTIOLITE_QDRINFO_STANDARDINPUT_H
#define PTIOLITE_QDRINFO_STANDARDINPUT_H

#include "answers/FileAnswers.h"
#include "answers/Inputs.h"

#include <cstdint>
#include <cstdio>

namespace PtIOLite::Qdrinfo {

// How far into standard input qdrinfo reads at most: the bytes up to a block that starts or runs
// beyond this are never read, nor skipped over, so that a stream that is no drawing (a device, an
// endless pipe) costs no more than this.
constexpr std::uint64_t StandardInputLimit = std::uint64_t{64} << 20;  // 64 MiB

// The answers about the drawing that stream delivers, for the input (shown by its name, whose
// extension counts as a file's would). The stream is read forward only, up to the end of the
// drawing's block and no further, skipping what lies between the header and the block; it is
// never read whole. A stream that fails, or a block beyond StandardInputLimit, makes the input
// unreadable with the reason.
Answers::FileAnswers AskStream(std::FILE* stream, const Answers::Input& input,
                               const Answers::PropertyRequest& request);

} // namespace PtIOLite::Qdrinfo

#endif // PTIOLITE_QDRINFO_STANDARDINPUT_H
