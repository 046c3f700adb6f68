// TextLayout.h - qdrinfo's aligned text for people: one block of lines per file.
#ifndef PTIOLITE_QDRINFO_TEXTLAYOUT_H
#define PTIOLITE_QDRINFO_TEXTLAYOUT_H

#include "answers/FileAnswers.h"

#include <string>

namespace PtIOLite::Qdrinfo {

// The block of lines for one readable file, ending in an empty line; empty for an unreadable one,
// whose problem goes to standard error instead.
std::string TextReport(const Answers::FileAnswers& answers);
// The same block appended to text, as a scan writes it straight into what it sends on.
void AppendTextReport(const Answers::FileAnswers& answers, std::string& text);

} // namespace PtIOLite::Qdrinfo

#endif // PTIOLITE_QDRINFO_TEXTLAYOUT_H
