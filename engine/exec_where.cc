// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
std::unique_ptr<tEval> TStrGrid::BuildCondition() const { throw std::logic_error("not built"); }
bool TStrGrid::RecordMatches(const StringList&) { throw std::logic_error("not built"); }
}  // namespace qv
