// What may complete the word being typed at a place in a script, for the
// window's query memos and the shell alike: the dialect's keywords (the
// tokenizer's own list), the folder's tables, and the fields of the table
// that the statement under the cursor names. That table is the token the
// runner will read as the statement's table (engine/table_position.h),
// found in the statement as the tokenizer cuts the whole script, so a
// statement that a missing ";" runs on into the next is read as one.
//
// Inside a comment or a quoted value nothing is offered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog.h"

namespace qv {

// The place a completion works on.
struct CompletionPlace {
  std::size_t begin = 0;  // where the word being typed begins
  std::string prefix;     // the script's bytes [begin, cursor)
  std::string table;      // the statement's table token; empty when none
  bool quiet = false;     // the cursor is in a comment or a quoted value
};

// Looks at byte `cursor` of `script` (clamped to its size).
CompletionPlace CompletionAt(std::string_view script, std::size_t cursor);

// Whether `c` may stand in a name or keyword: a-z, A-Z, 0-9, "_" and every
// byte from 128 on (8-bit letters).
bool IsWordByte(char c);

// The words of the tokenizer's keyword list, in its order.
std::vector<std::string> DialectKeywords();

enum class CompletionKind { kField, kTable, kKeyword };

struct Completion {
  std::string word;
  CompletionKind kind = CompletionKind::kKeyword;
  std::string detail;  // a field's type; empty otherwise
  bool operator==(const Completion&) const = default;
};

// The words that begin with the place's prefix (a-z case ignored), the
// fields of its table first (in field order), then the tables (in the
// folder's order), then the keywords; a word already offered, in any
// letter case, is not offered again. Nothing when the place is quiet. An
// empty prefix offers everything.
std::vector<Completion> Completions(const std::vector<TableInfo>& tables,
                                    const CompletionPlace& place);

// The same for the tables of `folder`, their header lines read as
// ListTables reads them; a folder that cannot be listed offers keywords
// only.
std::vector<Completion> FolderCompletions(const std::string& folder,
                                          std::string_view script, std::size_t cursor);

}  // namespace qv
