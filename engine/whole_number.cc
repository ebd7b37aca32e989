// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
int32_t StrToInt(std::string_view) { throw std::logic_error("not built"); }
}  // namespace qv
