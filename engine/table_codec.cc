// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
std::string TStrGrid::BuildHeaderLine() const { throw std::logic_error("not built"); }
bool TStrGrid::ParseHeaderLine(const std::string&) { throw std::logic_error("not built"); }
std::string TStrGrid::StripQuotes(std::string_view) { throw std::logic_error("not built"); }
TStrGrid::LineKinds TStrGrid::ClassifyLine(std::string_view) { throw std::logic_error("not built"); }
TStrGrid::RecordBlock TStrGrid::ReadRecordBlock(TextReader&, std::string&) const { throw std::logic_error("not built"); }
void TStrGrid::WriteRecordBlock(TextWriter&, const StringList&) { throw std::logic_error("not built"); }
}  // namespace qv
