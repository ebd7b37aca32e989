/*
 * Frames what the callback writes as a table and returns the synced scratch file for the caller to
 * rename.
 */
#include "engine/new_table_file.h"

#include "engine/table_layout.h"

namespace qv {

ScratchFile WriteScratchTable(const std::string& folder, const std::string& table_file,
                              const std::function<void(TextWriter&)>& body) {
  ScratchFile scratch = ScratchFile::Create(folder, table_file, 0666);
  TextWriter file(scratch.Descriptor(), scratch.Path());
  file.WriteLine(kPrologLine);
  body(file);
  file.WriteLine(kClosingLine);
  // Synced before the caller can rename it.
  file.Sync();
  file.Close();
  return scratch;
}

}  // namespace qv
