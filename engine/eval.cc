// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
void tEval::ResolveField() { throw std::logic_error("not built"); }
bool tEval::Matches() { throw std::logic_error("not built"); }
bool LikeMatches(const std::string&, const std::string&) { throw std::logic_error("not built"); }
}  // namespace qv
