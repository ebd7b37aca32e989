// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
void TStrGrid::ExecInsert() { throw std::logic_error("not built"); }
std::string TStrGrid::ValueFor(int) const { throw std::logic_error("not built"); }
void TStrGrid::InsertValuesStep() { throw std::logic_error("not built"); }
}  // namespace qv
