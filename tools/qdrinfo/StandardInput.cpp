// StandardInput.cpp - a forward-only reader of standard input for the library's facts.
#include "qdrinfo/StandardInput.h"

#include "common/Platform.h"
#include "common/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace PtIOLite::Qdrinfo {

namespace {

using Tools::DecodeUtf8;
using Tools::Quoted;
using Tools::SystemErrorText;
using Tools::Utf8Decoding;

// Delivers a stream that cannot seek as the library asks for it: the header's window first, then
// the block's bytes at rising offsets. Bytes between what was delivered and what is asked for
// are read and dropped; none is read before it is asked for, so the stream is left just after
// the block.
class StreamReader final : public QdrByteReader {
public:
    explicit StreamReader(std::FILE* stream) noexcept : stream_(stream) {}

    bool readAt(std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t& delivered) override {
        delivered = 0;
        if (failed_)
            return false;
        if (offset < position_) {
            // The library reads forward only; going back would need what was dropped.
            backwards_ = true;
            return false;
        }
        if (offset >= StandardInputLimit) {
            beyondLimit_ = true;
            return false;
        }
        if (ended_)
            return true;
        if (!skipTo(offset))
            return false;
        if (ended_)
            return true;
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, StandardInputLimit - offset));
        errno = 0;
        const std::size_t got = std::fread(buffer, 1, wanted, stream_);
        position_ += got;
        delivered = got;
        if (got < wanted && !noteEnd())
            return got != 0;  // the bytes that came are kept; the next ask tells the failure
        // Asked for more than the limit lets through: the rest lies beyond it.
        if (got == wanted && wanted < size)
            beyondLimit_ = true;
        return true;
    }

    bool beyondLimit() const noexcept { return beyondLimit_; }
    bool backwards() const noexcept { return backwards_; }
    int error() const noexcept { return error_; }

private:
    // Reads and drops the bytes up to offset. False when the stream fails on the way.
    bool skipTo(std::uint64_t offset) {
        char dropped[16384];
        while (position_ < offset) {
            const std::size_t wanted = static_cast<std::size_t>(
                std::min<std::uint64_t>(sizeof dropped, offset - position_));
            errno = 0;
            const std::size_t got = std::fread(dropped, 1, wanted, stream_);
            position_ += got;
            if (got < wanted)
                return noteEnd();
        }
        return true;
    }

    // After a short read: true at the stream's end, false (with the system's error) when it
    // failed.
    bool noteEnd() {
        if (std::ferror(stream_)) {
            error_ = errno;
            failed_ = true;
            return false;
        }
        ended_ = true;
        return true;
    }

    std::FILE* stream_;
    std::uint64_t position_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool beyondLimit_ = false;
    bool backwards_ = false;
    int error_ = 0;
};

} // namespace

Answers::FileAnswers AskStream(std::FILE* stream, const Answers::Input& input,
                               const Answers::PropertyRequest& request) {
    Tools::MakeBinary(stream);
    // Unbuffered, so that a read takes what the library asks for and nothing after it: what
    // follows the drawing in a pipe is left for whoever reads it next.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    WideString name;
    DecodeUtf8(input.name, name, Utf8Decoding::Replace);
    StreamReader reader(stream);
    QdrFileFacts facts;
    GetQdrFileFactsFromReader(reader, name.c_str(), facts);
    facts.systemError = reader.error();
    Answers::FileAnswers answers = Answers::AnswersOf(input, request, facts);
    // The library knows only that a read failed; the reader knows why.
    if (facts.reason == PTIOLITE_REASON_READ_FAILED) {
        const std::string why =
            reader.beyondLimit()
                ? "the drawing's block reaches beyond the first " +
                      std::to_string(StandardInputLimit >> 20) +
                      " MiB, which is as far as qdrinfo reads standard input"
            : reader.backwards() ? "the library asked to read backwards, which a stream cannot"
                                 : SystemErrorText(reader.error());
        answers.problem = "cannot read " + Quoted(input.name) + ": " + why;
    }
    return answers;
}

} // namespace PtIOLite::Qdrinfo
