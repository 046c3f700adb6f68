// Main.cpp - qdrinfo: shows what ptiolite answers about QDR drawing files, for people or scripts.
#include "answers/FileAnswers.h"
#include "answers/Inputs.h"
#include "answers/JsonLine.h"
#include "answers/Summary.h"
#include "common/CommandLine.h"
#include "common/Platform.h"
#include "common/Unicode.h"
#include "qdrinfo/Jobs.h"
#include "qdrinfo/StandardInput.h"
#include "qdrinfo/TextLayout.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace PtIOLite::Answers;
using PtIOLite::Qdrinfo::AppendTextReport;
using PtIOLite::Tools::ExitFailure;
using PtIOLite::Tools::IsTerminal;
using PtIOLite::Tools::ParseCommandLine;
using PtIOLite::Tools::Quoted;
using PtIOLite::Tools::UseUtf8Output;
using PtIOLite::Qdrinfo::BeginOutcome;
using PtIOLite::Qdrinfo::OutcomeView;
using PtIOLite::Qdrinfo::RunRecordJobs;
using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<std::string> files;
    std::string filesFrom;  // a list of names, "-" for standard input
    std::string stdinName = "-";  // the name of the drawing that "-" reads from standard input
    bool nulSeparated = false;
    std::vector<std::string> propertyTexts;
    PropertyRequest properties;
    bool json = false;
    bool recursive = false;
    unsigned jobs = 1;
};

// A property id as the library takes it: a decimal unsigned 32-bit number, nothing else.
std::string CheckPropertyId(const std::string& text) {
    const bool digits = !text.empty() && text.size() <= 10 &&
                        std::all_of(text.begin(), text.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoull(text) > UINT32_MAX)
        return Quoted(text) + " is not a property id (a number from 0 to 4294967295)";
    return {};
}

// The progress line on standard error, drawn only when that is a terminal, at most every
// Interval, and erased before anything else is written to the same terminal.
class Progress {
public:
    static constexpr std::chrono::milliseconds Interval{100};

    Progress(std::size_t total, bool enabled, bool sharesTerminalWithOutput)
        : total_(total), enabled_(enabled), shared_(sharesTerminalWithOutput),
          lastDrawn_(Clock::now()) {}

    void update(std::size_t done) {
        done_ = std::max(done_, done);
        if (!enabled_ || Clock::now() - lastDrawn_ < Interval)
            return;
        lastDrawn_ = Clock::now();
        const std::string line = "qdrinfo: " + std::to_string(done_) + "/" +
                                 std::to_string(total_) + " files";
        std::fprintf(stderr, "\r%s", line.c_str());
        if (line.size() < shown_)  // a shorter line does not cover the old one by itself
            std::fprintf(stderr, "%*s\r%s", static_cast<int>(shown_ - line.size()), "",
                         line.c_str());
        std::fflush(stderr);
        shown_ = line.size();
    }

    // Before writing to standard output.
    void beforeOutput() {
        if (shared_)
            erase();
    }

    // Before writing to standard error.
    void erase() {
        if (shown_ == 0)
            return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_), "");
        std::fflush(stderr);
        shown_ = 0;
    }

private:
    std::size_t total_;
    bool enabled_;
    bool shared_;
    Clock::time_point lastDrawn_;
    std::size_t done_ = 0;
    std::size_t shown_ = 0;
};

// Standard output into a pipe or file in pieces of 64 KiB, what a pipe holds, rather than the
// C library's 4 KiB: a scan's text of 160 bytes a file then costs a write per 400 files, not
// per 25, and the reader of a pipe is woken as rarely (measured: 0.94 of the time of a scan
// of 10,000 drawings into a pipe). A terminal keeps its line at a time.
void UseLargeOutputBuffer() {
    static char buffer[1 << 16];
    if (!IsTerminal(stdout))
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// Thrown when standard output fails (a full disk, a closed pipe with SIGPIPE ignored): no file
// after it is read, since its answers would go nowhere.
struct OutputFailure {};

void WriteOutput(Progress& progress, std::string_view text, bool flush) {
    if (text.empty())
        return;
    progress.beforeOutput();
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (flush)
        std::fflush(stdout);
    if (std::ferror(stdout))
        throw OutputFailure{};
}

// A message on standard error, as it is.
void WriteMessageLine(Progress& progress, std::string_view message) {
    progress.erase();
    std::string line = "qdrinfo: ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// A message on standard error after the answers before it. The answers held until now go out
// first, which keeps the order when both streams go to one place; where they fail to, the run
// ends as at any failed write, before this message.
void WriteMessage(Progress& progress, std::string_view message) {
    progress.erase();
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw OutputFailure{};
    WriteMessageLine(progress, message);
}

// What a job keeps from one file to the next.
struct Reading {
    Input input;
    PtIOLite::QdrFileFacts facts;
    FileAnswers answers;
};

// One Reading for each thread that reads files, made at its first file and released with this,
// after the scan, when every thread has ended. A thread finds its own through a plain pointer of
// its own rather than a thread_local object: MinGW's runtime may destroy such an object at the
// end of its thread after its storage is gone.
class Readings {
public:
    Reading& mine() {
        thread_local const Readings* owner = nullptr;
        thread_local Reading* reading = nullptr;
        if (owner != this) {
            const std::lock_guard<std::mutex> lock(mutex_);
            all_.push_back(std::make_unique<Reading>());
            reading = all_.back().get();
            owner = this;
        }
        return *reading;
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Reading>> all_;
};

// Answers every input and writes the summary; throws OutputFailure when standard output fails.
void AnswerInputs(const Options& options, const InputList& inputs, Progress& progress,
                  Tally& tally) {
    const bool stdoutIsTerminal = IsTerminal(stdout);
    Readings readings;
    // Each job makes its file's part of the output itself, straight into what carries it to the
    // main process, so that the main process only hands the parts on in order.
    RunRecordJobs<Tally>(
        inputs.size(), options.jobs, std::max(1u, std::thread::hardware_concurrency()),
        [&](std::size_t i, std::string& record) {
            // Each job keeps its input, facts and answers from file to file, with their room.
            Reading& reading = readings.mine();
            inputs.get(i, reading.input);
            const Input& input = reading.input;
            FileAnswers& answers = reading.answers;
            if (input.standardInput)
                answers = PtIOLite::Qdrinfo::AskStream(stdin, input, options.properties);
            else
                AskFile(input, options.properties, reading.facts, answers);
            Tally counts;
            counts.add(answers);
            BeginOutcome(record, counts, answers.problem);
            if (options.json)
                AppendJsonLine(answers, record);
            else
                AppendTextReport(answers, record);
        },
        [&](std::size_t i, const OutcomeView<Tally>& outcome) {
            tally.add(outcome.counts);
            if (!outcome.message.empty())
                WriteMessage(progress, outcome.message);
            WriteOutput(progress, outcome.output, stdoutIsTerminal);
            progress.update(i + 1);
        },
        [&](std::size_t delivered) { progress.update(delivered); }, Progress::Interval);

    progress.erase();
    // Standard output carries only the answers in JSON Lines, so the summary goes beside it.
    if (options.json)
        WriteMessage(progress, tally.text());
    else
        WriteOutput(progress, tally.text() + "\n", true);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw OutputFailure{};
}

// The inputs of the FILE arguments, then those of the names in the list of --files-from, which
// are files, read as they are named (never walked as folders, so that no name costs a look
// before it is read). Nothing when the list cannot be read, after saying why.
std::optional<InputList> InputsOf(const Options& options) {
    InputList inputs;
    for (const std::string& file : options.files) {
        if (file == "-") {
            Input input{options.stdinName, {}, PTIOLITE_REASON_NOT_OPENED, {}, true};
            inputs.add(std::move(input));
            continue;
        }
        AppendInputs(file, options.recursive, inputs);
    }
    if (options.filesFrom.empty())
        return inputs;
    std::string list;
    std::string reason;
    if (!PtIOLite::Tools::ReadWholeFile(options.filesFrom, list, reason)) {
        const std::string shown = options.filesFrom == "-" ? "standard input" : Quoted(options.filesFrom);
        std::fprintf(stderr, "qdrinfo: cannot read the list of files %s: %s\n", shown.c_str(),
                     reason.c_str());
        return std::nullopt;
    }
    for (std::string& name : NamesOfList(list, options.nulSeparated))
        inputs.add(FileInput(std::move(name)));
    return inputs;
}

int Run(const Options& options) {
    const std::optional<InputList> listed = InputsOf(options);
    if (!listed)
        return PtIOLite::Tools::ExitUsage;
    const InputList& inputs = *listed;
    Progress progress(inputs.size(), IsTerminal(stderr), IsTerminal(stdout));
    Tally tally;
    try {
        AnswerInputs(options, inputs, progress, tally);
    } catch (const OutputFailure&) {
        // A full disk or a closed pipe must not pass for a complete answer.
        WriteMessageLine(progress, "cannot write standard output");
        return ExitFailure;
    }
    return tally.exitStatus();
}

} // namespace

int main(int argc, char** argv) {
    UseUtf8Output();
    UseLargeOutputBuffer();
    try {
        Options options;
        options.jobs = std::max(1u, std::thread::hardware_concurrency());

        CLI::App app{"Shows what the ptiolite library answers about QDR drawing files: the\n"
                     "drawing extension, Forgemont drawing and file version, Marlin drawing\n"
                     "with marker and number pair, and any Forgemont property.",
                     "qdrinfo"};
        app.set_version_flag("--version", std::string("qdrinfo " QDRINFO_VERSION
                                                      ", JSON line schema ") +
                                              JsonLineSchemaVersion);
        app.add_option("FILE", options.files,
                       "Drawing files, and folders with -r; '-' reads one drawing from standard "
                       "input, a pipe too, up to its block's end and at most " +
                           std::to_string(PtIOLite::Qdrinfo::StandardInputLimit >> 20) +
                           " MiB into it")
            ->type_name("");
        app.add_option("--stdin-name", options.stdinName,
                       "The name of the drawing that '-' reads: it gives the drawing extension "
                       "and is shown as its path (default '-')")
            ->type_name("NAME");
        app.add_option("--files-from", options.filesFrom,
                       "Also read the files named in this list, one per line ('-': standard "
                       "input)")
            ->type_name("LIST");
        app.add_flag("-0,--null", options.nulSeparated,
                     "The names of the --files-from list end in NUL, not in a line break");
        app.callback([&options] {
            if (options.files.empty() && options.filesFrom.empty())
                throw CLI::RequiredError("FILE");
            if (options.nulSeparated && options.filesFrom.empty())
                throw CLI::ValidationError("-0", "only with --files-from");
            // Standard input holds one thing: one drawing, or the list of names.
            const auto dashes = std::count(options.files.begin(), options.files.end(), "-") +
                                (options.filesFrom == "-" ? 1 : 0);
            if (dashes > 1)
                throw CLI::ValidationError("-", "standard input can be read only once");
        });
        app.add_option("--prop", options.propertyTexts,
                       "Also show the Forgemont property with this id; may be repeated")
            ->type_name("ID")
            ->allow_extra_args(false)  // one id per --prop, so that FILE... can follow it
            ->check(CLI::Validator(
                [](std::string& text) { return CheckPropertyId(text); }, "", "property id"));
        app.add_flag("--all", options.properties.all,
                     "Also show every other property of the Forgemont set, in the set's order");
        app.add_flag("--json", options.json,
                     "One JSON object per file and line (JSON Lines), fields as in README.md");
        app.add_flag("-r,--recursive", options.recursive,
                     "Read folders: every file with the drawing extension in them and below");
        app.add_option("-j,--jobs", options.jobs,
                       "Files read at the same time (default: the machine's cores)")
            ->type_name("N")
            ->check(CLI::Range(1u, 1024u));

        if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
            return *status;
        for (const std::string& text : options.propertyTexts)
            options.properties.ids.push_back(static_cast<std::uint32_t>(std::stoul(text)));

        return Run(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "qdrinfo: out of memory\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qdrinfo: %s\n", error.what());
    }
    return ExitFailure;
}
