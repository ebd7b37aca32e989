// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
void TStrGrid::ExecDelete() { throw std::logic_error("not built"); }
void TStrGrid::ExecUpdate() { throw std::logic_error("not built"); }
void TStrGrid::ChangeHeaderStep(const std::string&) { throw std::logic_error("not built"); }
void TStrGrid::DeleteRecord(std::string&, TextReader&, TextWriter&) { throw std::logic_error("not built"); }
void TStrGrid::UpdateRecord(std::string&, TextReader&, TextWriter&) { throw std::logic_error("not built"); }
}  // namespace qv
