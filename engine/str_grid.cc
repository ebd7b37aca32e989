// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
TStrGrid::TStrGrid() { throw std::logic_error("not built"); }
TStrGrid::~TStrGrid() = default;
void TStrGrid::Execute(const std::string&) { throw std::logic_error("not built"); }
void TStrGrid::RunStatement() { throw std::logic_error("not built"); }
void TStrGrid::AppendGrid(const TStrGrid*) { throw std::logic_error("not built"); }
std::string TStrGrid::FindTableFile(const std::string&) const { throw std::logic_error("not built"); }
void TStrGrid::SetMessage(const std::string&) { throw std::logic_error("not built"); }
void TStrGrid::FinishStatement() { throw std::logic_error("not built"); }
const std::string& TStrGrid::Cell(int, int) const { throw std::logic_error("not built"); }
int32_t TStrGrid::RowObject(int) const { throw std::logic_error("not built"); }
void TStrGrid::SetRowObject(int, int32_t) { throw std::logic_error("not built"); }
void TStrGrid::DeleteRow(int) { throw std::logic_error("not built"); }
int TStrGrid::IndexOfObject(int32_t) const { throw std::logic_error("not built"); }
bool TStrGrid::IsMessageGrid() const { throw std::logic_error("not built"); }
}  // namespace qv
