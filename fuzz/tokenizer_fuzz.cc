// libFuzzer target for the tokenizer. Every input is a script: it is
// parsed twice by one parser (as a script grid reuses its parser run after
// run), each statement is copied and reshaped the way the script runner
// does for SELECT and INSERT, and every token list must equal the one a
// plain model of the passes gives (tokenizer_model.h). Beside that the
// lists are checked against what the passes guarantee whatever the text:
//
// - parsing is repeatable: the second parse gives the same tokens;
// - no token is empty, and none holds a "#" (comments are gone);
// - a token of two or more characters that does not begin with a double
//   quote holds no delimiter character;
// - the statements are the tokens cut at ";" tokens: none holds a ";"
//   token, there is one more of them than ";" tokens (none without
//   tokens), and together they are the tokens without the ";" tokens;
// - a statement's tokens read one by one, copied into a list and made
//   into a list of its own are the same;
// - each statement's span lies in the script after the one before it, a
//   ";" of the script between them; a statement with tokens has a span
//   that does not begin in a comment, an empty one an empty span just
//   after its ";".
//
// A broken guarantee aborts with the offending token; so does a crash, a
// sanitizer report, an exception or a leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/sql_parser.h"
#include "fuzz/tokenizer_model.h"
#include "platform/string_list.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& token) {
  std::fprintf(stderr, "tokenizer_fuzz: %s: [%s] (%zu bytes)\n", what, token.c_str(),
               token.size());
  std::abort();
}

void CheckTokens(const qv::tSqlParser& parser) {
  const qv::CharSet delimiters = qv::DefaultDelimiters();
  if (parser.Count() != 0) Fail("items left after Parse", parser.Get(0));
  for (int i = 0; i < parser.TokenCount(); ++i) {
    const std::string token(parser.Token(i));
    if (token.empty()) Fail("empty token", token);
    if (token.find('#') != std::string::npos) Fail("comment character left", token);
    if (token.size() >= 2 && token[0] != '"') {
      for (char c : token)
        if (delimiters.Contains(c)) Fail("delimiter left inside a token", token);
    }
  }
}

void CheckStatements(const qv::tSqlParser& parser) {
  int semicolons = 0;
  for (int i = 0; i < parser.TokenCount(); ++i)
    if (parser.Token(i) == ";") ++semicolons;
  const int expected = parser.TokenCount() == 0 ? 0 : semicolons + 1;
  if (parser.StatementCount() != expected)
    Fail("statement count differs from the ';' tokens",
         std::to_string(parser.StatementCount()) + " != " + std::to_string(expected));
  if (parser.Statement(parser.StatementCount()) != nullptr)
    Fail("statement past the end", std::to_string(parser.StatementCount()));

  // Walk the tokens and the statements side by side.
  int next = 0;
  for (int s = 0; s < parser.StatementCount(); ++s) {
    const qv::StringList* statement = parser.Statement(s);
    if (statement == nullptr) Fail("missing statement", std::to_string(s));
    qv::StringList copy;
    copy.Add("left over");
    parser.CopyStatement(s, copy);
    if (copy.Count() != statement->Count() ||
        parser.StatementTokenCount(s) != copy.Count())
      Fail("statement lists differ in length", std::to_string(s));
    for (int t = 0; t < statement->Count(); ++t, ++next) {
      const std::string& token = statement->Get(t);
      if (token == ";") Fail("';' token inside a statement", token);
      if (copy.Get(t) != token || parser.StatementToken(s, t) != token)
        Fail("statement lists differ", token);
      if (next >= parser.TokenCount() || parser.Token(next) != token)
        Fail("statement token differs from the script's token", token);
    }
    if (s + 1 < parser.StatementCount()) {
      if (next >= parser.TokenCount() || parser.Token(next) != ";")
        Fail("statement does not end at a ';' token", std::to_string(s));
      ++next;
    }
  }
  if (next != parser.TokenCount())
    Fail("tokens left after the last statement", std::to_string(next));
}

void CheckSpans(const qv::tSqlParser& parser, const std::string& script) {
  if (parser.StatementSpans.size() != static_cast<size_t>(parser.StatementCount()))
    Fail("a span per statement", std::to_string(parser.StatementSpans.size()));
  size_t after = 0;
  for (int s = 0; s < parser.StatementCount(); ++s) {
    const qv::TextSpan span = parser.StatementSpan(s);
    if (span.begin < after || span.end < span.begin || span.end > script.size())
      Fail("span out of order or outside the script",
           std::to_string(span.begin) + ".." + std::to_string(span.end));
    if (s > 0 && script.substr(after, span.begin - after).find(';') == std::string::npos)
      Fail("no ';' between two statements", std::to_string(s));
    if (parser.Statement(s)->Count() > 0) {
      // Its first byte is its first token's (which may be a blank, in a
      // piece cut from a quoted text), never a comment's.
      if (span.begin == span.end || script[span.begin] == '#')
        Fail("statement span begins outside its first token", std::to_string(s));
    } else if (span.begin != span.end || (s > 0 && script[span.begin - 1] != ';')) {
      Fail("empty statement's span is not just after its ';'", std::to_string(s));
    }
    after = span.end;
  }
}

std::string Show(const qv::fuzz::Tokens& tokens) {
  std::string out;
  for (const std::string& token : tokens) out += "[" + token + "]";
  return out;
}

qv::fuzz::Tokens Items(const qv::StringList& list) {
  qv::fuzz::Tokens tokens;
  for (int i = 0; i < list.Count(); ++i) tokens.push_back(list.Get(i));
  return tokens;
}

qv::fuzz::Tokens ScriptTokens(const qv::tSqlParser& parser) {
  qv::fuzz::Tokens tokens;
  for (int i = 0; i < parser.TokenCount(); ++i) tokens.emplace_back(parser.Token(i));
  return tokens;
}

void ExpectModel(const char* what, const qv::fuzz::Tokens& tokens,
                 const qv::fuzz::Tokens& model) {
  if (tokens != model)
    Fail(what,
         "tokenizer " + Show(tokens) + "\n                model     " + Show(model));
}

// What the script runner does with the tokens of a SELECT or INSERT.
void Reshape(const qv::StringList& statement) {
  qv::tSqlParser reshaped;
  reshaped.Assign(statement);
  reshaped.JoinCommaLists();
  qv::fuzz::Tokens model = Items(statement);
  qv::fuzz::ModelJoinCommaLists(model);
  ExpectModel("JoinCommaLists differs from the model", Items(reshaped), model);
  reshaped.StripParens();
  qv::fuzz::ModelStripParens(model);
  ExpectModel("StripParens differs from the model", Items(reshaped), model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);

  qv::tSqlParser parser;
  parser.Parse(script);
  CheckTokens(parser);
  CheckStatements(parser);
  CheckSpans(parser, script);
  const qv::fuzz::ModelParse model = qv::fuzz::ModelParseScript(script);
  ExpectModel("the tokens differ from the model", ScriptTokens(parser), model.tokens);
  for (int s = 0; s < parser.StatementCount(); ++s)
    ExpectModel("a statement differs from the model", Items(*parser.Statement(s)),
                model.statements[static_cast<size_t>(s)]);

  const qv::fuzz::Tokens first = ScriptTokens(parser);
  parser.Clear();
  parser.Parse(script);
  if (ScriptTokens(parser) != first)
    Fail("second parse gives other tokens", std::to_string(parser.TokenCount()));

  for (int s = 0; s < parser.StatementCount(); ++s) Reshape(*parser.Statement(s));
  return 0;
}
