// Inputs.cpp - turns a front end's arguments into the list of files to read, walking folders.
#include "answers/Inputs.h"

#include "common/Unicode.h"
#include "common/Platform.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace PtIOLite::Answers {

namespace fs = std::filesystem;
using Tools::DecodeUtf8;
using Tools::IsSeparator;
using Tools::NameOf;
using Tools::NativePath;
using Tools::Quoted;
using Tools::Utf8Decoding;

namespace {

Input Problem(const std::string& name, std::string problem) {
    return Input{name, {}, std::move(problem)};
}

std::string ChildName(const std::string& folder, const std::string& leaf) {
    // '/' works as a separator on both platforms and keeps the output the same on both.
    if (folder.empty() || IsSeparator(folder.back()))
        return folder + leaf;
    return folder + "/" + leaf;
}

// Whether a leaf name found in a folder has the drawing extension. The library decides; a leaf
// that is not valid Unicode is asked about with its ill-formed bytes replaced, and then becomes
// a problem of its own rather than being skipped unseen.
bool HasDrawingExtension(const std::string& leaf) {
    WideString wide;
    DecodeUtf8(leaf, wide, Utf8Decoding::Replace);
    return IsPlotraneExtension(wide.c_str());
}

void CollectFolder(const std::string& folder, std::vector<Input>& inputs) {
    std::error_code error;
    fs::directory_iterator entries(NativePath(folder), error);
    struct Entry {
        std::string leaf;
        bool folder;
    };
    std::vector<Entry> found;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        std::error_code typeError;
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError))
            found.push_back({NameOf(entry.path().filename()), true});
        else if (entry.is_regular_file(typeError))
            found.push_back({NameOf(entry.path().filename()), false});
    }
    if (error) {
        inputs.push_back(
            Problem(folder, "cannot read folder " + Quoted(folder) + ": " + error.message()));
        return;
    }

    // Byte order of UTF-8 names is code point order: the same on every platform.
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return a.leaf < b.leaf; });
    for (const Entry& entry : found) {
        const std::string name = ChildName(folder, entry.leaf);
        if (entry.folder)
            CollectFolder(name, inputs);
        else if (HasDrawingExtension(entry.leaf))
            inputs.push_back(FileInput(name));
    }
}

} // namespace

Input FileInput(const std::string& name, const std::string& opened) {
    Input input{name, {}, {}};
    if (!DecodeUtf8(opened.empty() ? name : opened, input.libraryPath, Utf8Decoding::Strict))
        input.problem = Quoted(name) + ": the name is not valid Unicode";
    return input;
}

std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool recursive) {
    std::vector<Input> inputs;
    for (const std::string& name : arguments) {
        Input input = FileInput(name);
        if (!input.problem.empty()) {
            inputs.push_back(std::move(input));
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(NativePath(name), error);
        if (status.type() == fs::file_type::not_found) {
            // Said in one text on every platform; the system's own wording differs.
            inputs.push_back(
                Problem(name, "cannot open " + Quoted(name) + ": No such file or directory"));
        } else if (error) {
            inputs.push_back(Problem(name, "cannot open " + Quoted(name) + ": " + error.message()));
        } else if (status.type() == fs::file_type::directory) {
            if (recursive)
                CollectFolder(name, inputs);
            else
                inputs.push_back(
                    Problem(name, Quoted(name) + " is a folder; use -r to read folders"));
        } else if (status.type() != fs::file_type::regular) {
            // A pipe or a device could block the reader or never end.
            inputs.push_back(
                Problem(name, "cannot open " + Quoted(name) + ": not a regular file"));
        } else {
            inputs.push_back(std::move(input));
        }
    }
    return inputs;
}

} // namespace PtIOLite::Answers
