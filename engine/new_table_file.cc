#include "engine/new_table_file.h"

#include "engine/table_layout.h"
#include "platform/file_system.h"

namespace qv {

std::string WriteScratchTable(const std::string& folder, const std::string& table_file,
                              const std::function<void(TextWriter&)>& body) {
  const std::string scratch = CreateScratchFile(folder, table_file);
  try {
    TextWriter file(scratch);
    file.WriteLine(kPrologLine);
    body(file);
    file.WriteLine(kClosingLine);
    file.Sync();
    file.Close();
  } catch (...) {
    // The file is closed by now.
    DeleteFile(scratch);
    throw;
  }
  return scratch;
}

}  // namespace qv
