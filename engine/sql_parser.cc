// Not built yet.
#include "engine/str_grid.h"
#include <stdexcept>
namespace qv {
void tSqlParser::Parse(const std::string&) { throw std::logic_error("not built"); }
const StringList* tSqlParser::Statement(int) const { throw std::logic_error("not built"); }
void tSqlParser::JoinCommaLists() { throw std::logic_error("not built"); }
void tSqlParser::StripParens() { throw std::logic_error("not built"); }
void tSqlParser::StripComments() { throw std::logic_error("not built"); }
void tSqlParser::SplitTokens() { throw std::logic_error("not built"); }
void tSqlParser::JoinQuoted() { throw std::logic_error("not built"); }
bool tSqlParser::SplitDelimiters() { throw std::logic_error("not built"); }
void tSqlParser::UpperKeywords() { throw std::logic_error("not built"); }
void tSqlParser::MergeOrderBy() { throw std::logic_error("not built"); }
void tSqlParser::SplitStatements() { throw std::logic_error("not built"); }
CharSet DefaultBlanks() { throw std::logic_error("not built"); }
CharSet DefaultDelimiters() { throw std::logic_error("not built"); }
}  // namespace qv
