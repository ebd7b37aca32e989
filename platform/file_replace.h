// Replacing a whole file so that a failure never leaves it half written:
// the new bytes go to a scratch file beside it, are put on disk, and only
// then take the file's name in one rename. Until that rename the old file
// stays as it was; after it the new one is there whole.
#pragma once

#include <functional>
#include <string>

#include "platform/text_file.h"

namespace qv {

// Writes `path` anew with what `write` puts into the writer it is handed.
// A file already at `path` keeps its permission bits; a symbolic link
// keeps pointing where it did and the file it names is replaced. On any
// failure, `write`'s own included, raises InOutError naming `path` (and
// why), leaves the old file as it was and removes the scratch file.
void ReplaceFile(const std::string& path, const std::function<void(TextWriter&)>& write);
// The same with `mend` called once everything is written, before the file
// is put on disk, with the descriptor of the new file: to write again a few
// bytes it could not know when it wrote them (with pwrite). Raising fails
// the replacement as `write` raising does.
void ReplaceFile(const std::string& path, const std::function<void(TextWriter&)>& write,
                 const std::function<void(int fd)>& mend);

}  // namespace qv
