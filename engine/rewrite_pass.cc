// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
bool TStrGrid::BackupStep() { throw std::logic_error("not built"); }
bool TStrGrid::RewritePass(const LineHandler&) { throw std::logic_error("not built"); }
}  // namespace qv
