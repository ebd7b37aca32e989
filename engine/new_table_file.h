// How a new table file is made, by CREATE TABLE and by the runner's import
// of a table that does not exist: written whole under a scratch name
// beside where it goes and put on disk, so that it can then be given its
// name in one step that never replaces an entry. The table file then
// either does not exist or is complete, a crash included; a half-written
// table would block every later CREATE of the name.
#pragma once

#include <functional>
#include <string>

#include "platform/scratch_file.h"
#include "platform/text_file.h"

namespace qv {

// Writes the prolog line, what `body` writes (the header line and any
// record blocks) and the closing line into a new scratch file of `folder`
// for `table_file`, through the descriptor that created it, and puts it on
// disk. Returns the scratch file, to be moved into place. On failure,
// `body`'s included, no scratch file is left and the error propagates.
ScratchFile WriteScratchTable(const std::string& folder, const std::string& table_file,
                              const std::function<void(TextWriter&)>& body);

}  // namespace qv
