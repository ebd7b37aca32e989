// Notes: what a statement passed over, in words a user understands. The
// dialect reads each statement by position and keyword, and whatever no
// step reads is passed over without an error: a second condition after
// AND, LIMIT, DESC, a second statement whose ";" was forgotten. A note
// names those words and what was done instead. Notes change nothing the
// statement does: no result, message, file or exit status; they are kept
// beside the result, not in the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/sql_parser.h"

namespace qv {

class TStrGrid;

struct Note {
  int statement = 0;  // its number in the script, from 1
  // "Note: statement N (first words): " and the reasons, one line.
  std::string text;
  // Where the words passed over lie in the script, for an editor to mark.
  std::vector<TextSpan> words;
  bool operator==(const Note&) const = default;
};

// Where each token of statement `i` lies in `script`, found by walking
// the statement's text token by token (blanks and "#" comments skipped,
// a-z case ignored, as the tokenizer upper-cases keywords). A token not
// found where it is looked for gets an empty span at the place the walk
// stands.
std::vector<TextSpan> GivenTokenSpans(std::string_view script, const tSqlParser& parser,
                                      int i);

// The note on statement `i` of `script` (parsed by `parser`), run by
// `statement`; `failed` tells whether the statement reported an error,
// after which the words it did not reach are not named. Empty text when
// there is nothing to note.
Note NoteOnStatement(std::string_view script, const tSqlParser& parser, int i,
                     const TStrGrid& statement, bool failed);

// Adds `reason` to the note on statement `i`, making the note's
// "Note: statement N (first words): " when it has no text yet.
void AddReason(Note& note, std::string_view script, const tSqlParser& parser, int i,
               std::string_view reason);

// Whether two tokens are the characters of an operator such as ">=", "<>"
// or "!=", which the tokenizer cuts in two.
bool IsOperatorPair(std::string_view first, std::string_view second);

// "is no operator here" for an operator the WHERE test does not know,
// with the operators it does.
std::string NoOperatorHere(std::string_view op);

}  // namespace qv
