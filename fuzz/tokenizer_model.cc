/*
 * Turns a script into tokens and statements by a chain of passes, each working on the result of
 * the one before. ModelParseScript fixes the order: comments, blanks, quoted phrases, delimiters,
 * then keyword case, ORDER BY and the split at semicolons. The two functions at the end reshape a
 * token list for a caller and take no part in the parse.
 */
#include "fuzz/tokenizer_model.h"

#include <string_view>

#include "engine/sql_parser.h"

namespace qv::fuzz {

namespace {

bool IsBlank(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsDelimiter(char c) {
  return std::string_view("()*+,-./:;<=>").find(c) != std::string_view::npos;
}

// Quotes are not looked at, so a `#` inside a string starts a comment too.
std::string StripComments(const std::string& source) {
  std::string kept;
  bool in_comment = false;
  for (char c : source) {
    if (in_comment) {
      if (c == '\n') in_comment = false;
    } else if (c == '#') {
      in_comment = true;
    } else {
      kept += c;
    }
  }
  return kept;
}

// Blanks split only outside quotes and the quotes stay in the token, so `x="a b"` is one token.
// Only the kind of quote that opened a stretch closes it.
Tokens SplitTokens(const std::string& source) {
  Tokens items;
  std::string token;
  char quote = 0;
  for (char c : source) {
    if (quote != 0) {
      token += c;
      if (c == quote) quote = 0;
    } else if (IsBlank(c)) {
      if (!token.empty()) items.push_back(token);
      token.clear();
    } else {
      token += c;
      if (c == '"' || c == '\'') quote = c;
    }
  }
  if (!token.empty()) items.push_back(token);
  return items;
}

// A token with exactly one `"` opens a phrase, and the next token holding one closes it.
Tokens JoinQuoted(const Tokens& items) {
  Tokens result;
  std::string phrase;
  bool in_phrase = false;
  for (const std::string& token : items) {
    const size_t first = token.find('"');
    if (in_phrase) {
      phrase += token;
      if (first != std::string::npos) {
        result.push_back(phrase);
        in_phrase = false;
      } else {
        phrase += ' ';
      }
    } else if (first != std::string::npos &&
               token.substr(first + 1).find('"') == std::string::npos) {
      phrase = token + ' ';
      in_phrase = true;
    } else {
      result.push_back(token);
    }
  }
  return result;
}

bool SplitDelimitersOnce(Tokens& items) {
  Tokens result;
  bool split = false;
  for (const std::string& token : items) {
    // A token starting with `"` stays whole, also once an earlier cut has freed it: `x="a,b"` ends
    // as `x`, `=` and `"a,b"`.
    if (token.size() == 1 || (!token.empty() && token[0] == '"')) {
      result.push_back(token);
      continue;
    }
    size_t p = 0;
    while (p < token.size() && !IsDelimiter(token[p])) ++p;
    if (p == token.size()) {
      result.push_back(token);
      continue;
    }
    // The pieces are non-empty and shorter than the token, so the caller's loop ends: `a,b;` takes
    // two passes that cut and a third that finds nothing.
    split = true;
    // p counts from 0 here.
    if (p == 0) {
      result.push_back(token.substr(0, 1));
      result.push_back(token.substr(1));
    } else if (p == token.size() - 1) {
      result.push_back(token.substr(0, p));
      result.push_back(token.substr(p));
    } else {
      result.push_back(token.substr(0, p));
      result.push_back(token.substr(p, 1));
      result.push_back(token.substr(p + 1));
    }
  }
  items = result;
  return split;
}

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

ModelParse ModelParseScript(const std::string& script) {
  ModelParse parse;
  Tokens& items = parse.tokens;
  items = JoinQuoted(SplitTokens(StripComments(script)));
  while (SplitDelimitersOnce(items)) {
  }
  // One closing semicolon is dropped, as it would open an empty statement below; `a;;` still gives
  // `a` and an empty one.
  if (!items.empty() && items.back() == ";") items.pop_back();
  const std::string keywords = kKeywordList;
  for (std::string& token : items) {
    const std::string upper = Upper(token);
    // This is a substring test on the whole list, so a fragment of a keyword is upper-cased too.
    if (keywords.find(upper) != std::string::npos) token = upper;
  }
  // Runs before the split into statements and stops at the first pair in the script.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    if (items[i] == "ORDER" && items[i + 1] == "BY") {
      items[i] = "ORDER BY";
      items.erase(items.begin() + static_cast<long>(i) + 1);
      break;
    }
  }
  if (!items.empty()) {
    parse.statements.emplace_back();
    for (const std::string& token : items) {
      if (token == ";")
        parse.statements.emplace_back();
      else
        parse.statements.back().push_back(token);
    }
  }
  return parse;
}

// `a` `,` `b` `,` `c` `d` becomes `a,b,c` `d`: a comma joins the token before it and sets `glue`
// for just one token after it.
void ModelJoinCommaLists(Tokens& tokens) {
  Tokens result;
  bool glue = false;
  for (const std::string& token : tokens) {
    const size_t comma = token.find(',');
    if (token == "," || (comma != std::string::npos && comma == token.size() - 1)) {
      // A statement that begins with a comma has no token to glue it to;
      // the comma starts the list.
      if (result.empty())
        result.push_back(token);
      else
        result.back() += token;
      glue = true;
    } else if (glue) {
      result.back() += token;
      glue = false;
    } else {
      result.push_back(token);
    }
  }
  tokens = result;
}

void ModelStripParens(Tokens& tokens) {
  Tokens result;
  for (const std::string& token : tokens) {
    if (token == "(" || token == ")") continue;
    if (token.find('(') != std::string::npos)
      result.push_back(token.substr(1));
    else if (token.find(')') != std::string::npos)
      result.push_back(token.substr(0, token.size() - 1));
    else
      result.push_back(token);
  }
  tokens = result;
}

}  // namespace qv::fuzz
