// A plain model of the tokenizer for the tokenizer fuzz target to compare
// against: every pass written the slow, literal way (one list per pass,
// SplitDelimiters cutting once per token and repeated until nothing is
// cut), sharing no code with the engine's tokenizer but the keyword list.
// engine/sql_parser.h lists the other places the token rules are written
// out in.
#pragma once

#include <string>
#include <vector>

namespace qv::fuzz {

using Tokens = std::vector<std::string>;

struct ModelParse {
  Tokens tokens;  // the items after Parse
  std::vector<Tokens> statements;
};

ModelParse ModelParseScript(const std::string& script);

// The reshaping of one statement's tokens, in place.
void ModelJoinCommaLists(Tokens& tokens);
void ModelStripParens(Tokens& tokens);

}  // namespace qv::fuzz
