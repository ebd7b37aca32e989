// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
void TStrGrid::ExecSelect() { throw std::logic_error("not built"); }
void TStrGrid::ProjectHeader(const std::string&) { throw std::logic_error("not built"); }
void TStrGrid::ProjectRecord(TextReader&, std::string&) { throw std::logic_error("not built"); }
void TStrGrid::SortRows() { throw std::logic_error("not built"); }
void TStrGrid::ResolveOrderType() { throw std::logic_error("not built"); }
void TStrGrid::RenameColumns() { throw std::logic_error("not built"); }
int32_t TStrGrid::CompareRows(const StringList&, const StringList&) { throw std::logic_error("not built"); }
}  // namespace qv
namespace qv { int32_t OrderColumn = -1; uint8_t OrderFieldType = 0; }
