// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
void TStrGrid::ExecCreate() { throw std::logic_error("not built"); }
void TStrGrid::ExecDrop() { throw std::logic_error("not built"); }
void TStrGrid::ParseColumnDefinitions() { throw std::logic_error("not built"); }
void TStrGrid::AddColumn(const StringList&) { throw std::logic_error("not built"); }
bool IsSafeTableName(std::string_view) { throw std::logic_error("not built"); }
}  // namespace qv
