// Description.h - reads the description of a sample drawing (a JSON object) into a Drawing.
#ifndef PTIOLITE_QDRMAKE_DESCRIPTION_H
#define PTIOLITE_QDRMAKE_DESCRIPTION_H

#include "fixture/DrawingWriter.h"

#include <nlohmann/json.hpp>

namespace PtIOLite::Qdrmake {

// The drawing that a description stands for. Its fields (README.md, "Sample drawings"):
//   "about"       text, what the sample shows; not written
//   "tag"         the header's version tag (default "PT1032")
//   "block_offset" where the block starts (default 128, at most 1 MiB)
//   "sets"        the property sets, each {"set": "forgemont" | "marlin"} or {"guid": "{...}"},
//                 with "properties": [{"id": N, "<element>": "value text"}, ...] built into the
//                 set's text, or "text" taken as the whole text instead
//   "drop_last_bytes"  how many bytes to cut from the end, to make a damaged file (default 0)
// Throws std::invalid_argument, saying which field is wrong, for anything else: unknown fields,
// wrong types, an unknown set or value element, a GUID that is not in the registry form, a text
// that is not valid UTF-8 or too long for its counted string.
PtIOLite::Fixture::Drawing DrawingFromDescription(const nlohmann::json& description);

} // namespace PtIOLite::Qdrmake

#endif // PTIOLITE_QDRMAKE_DESCRIPTION_H
