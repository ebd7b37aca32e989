// The editor's classification of a script: each character marked as the
// tokenizer will treat it, and the tokens it finds agreeing with the
// tokenizer's own on scripts full of quotes, comments and operators.
#include "engine/sql_classify.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sql_parser.h"

namespace qv {
namespace {

// One letter per character: . plain, c comment, k keyword, p keyword
// piece, d double-quoted, s single-quoted, x splitter, z dropped.
std::string Mask(std::string_view script) {
  std::string mask(script.size(), '.');
  for (const SqlSpan& span : ClassifySql(script)) {
    const char letter = ".ckpdsxz"[int(span.kind)];
    for (size_t i = span.begin; i < span.end; ++i) mask[i] = letter;
  }
  return mask;
}

TEST(SqlClassifyTest, MarksWhatTheTokenizerWillDo) {
  struct Case {
    std::string script;
    std::string mask;
  };
  const Case cases[] = {
      // Keywords in any case; a field named t or date is upper-cased.
      {"select * from t where date='2004-01-05'",
       "kkkkkk...kkkk.p.kkkkk.pppp.sssssxssxsss"},
      {"SELECT name, city FROM person", "kkkkkk............kkkk......."},
      // "#" starts a comment inside quotes too, and the line feed goes with
      // it: the quote stays open over the next line, and x joins y.
      {"SELECT 'a#b'\nFROM x", "kkkkkk.ssccccssssss"},
      {"x # all\ny", "..ccccccp"},
      // A double-quoted phrase is kept whole, operators and all; the field
      // c is a piece of CONNECT.
      {"WHERE c = \"New-York, NY\"", "kkkkk.p...dddddddddddddd"},
      // ";" inside a value ends the statement; inside double quotes not.
      {"VALUES ('a;b', \"c;d\")", "kkkkkk..ssxss..ddddd."},
      // Pieces of a value that are pieces of the keyword list change.
      {"'x-by-y'", "ssxppxss"},
      {"'Sel'", "sssss"},
      {"Sel", "ppp"},
      // An unclosed double quote drops the rest of the script.
      {"SELECT \"abc FROM t", "kkkkkk.zzzzzzzzzzz"},
      {"ORDER BY id", "kkkkk.kk..."},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mask(c.script), c.mask) << c.script;
  }
}

TEST(SqlClassifyTest, SpansAreOrderedAndJoined) {
  const std::vector<SqlSpan> spans = ClassifySql("SELECT x #c\n'a'");
  const std::vector<SqlSpan> expected = {{0, 6, SqlClass::kKeyword},
                                         {9, 12, SqlClass::kComment},
                                         {12, 15, SqlClass::kSingleQuoted}};
  EXPECT_EQ(spans, expected);
}

// The tokens the tokenizer's Parse gives, taken back to before it merges
// the first ORDER BY and drops a last ";".
std::vector<std::string> ParserTokens(const std::string& script) {
  tSqlParser parser;
  parser.Parse(script);
  std::vector<std::string> tokens;
  for (int i = 0; i < parser.TokenCount(); ++i) tokens.emplace_back(parser.Token(i));
  return tokens;
}

std::vector<std::string> ClassifierTokens(const std::string& script) {
  std::vector<std::string> tokens;
  ClassifySql(script, &tokens);
  if (!tokens.empty() && tokens.back() == ";") tokens.pop_back();
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i] == "ORDER" && tokens[i + 1] == "BY") {
      tokens[i] = "ORDER BY";
      tokens.erase(tokens.begin() + long(i) + 1);
      break;
    }
  }
  return tokens;
}

TEST(SqlClassifyTest, FindsTheTokenizersTokensOnRandomScripts) {
  const std::vector<std::string> parts = {"select",
                                          "ORDER",
                                          "by",
                                          " ",
                                          "  ",
                                          "\n",
                                          "\r\n",
                                          "\t",
                                          "'",
                                          "\"",
                                          "#",
                                          ";",
                                          ",",
                                          "-",
                                          ".",
                                          "(",
                                          ")",
                                          "=",
                                          "<",
                                          ">",
                                          "t",
                                          "date",
                                          "x1",
                                          "Sel",
                                          "abc",
                                          "'a b'",
                                          "\"p q\"",
                                          "3.5",
                                          "'2004-01-05'",
                                          "\xE9"};
  std::mt19937 random(20041005);
  for (int n = 0; n < 3000; ++n) {
    std::string script;
    const int length = int(random() % 24);
    for (int i = 0; i < length; ++i) script += parts[random() % parts.size()];
    ASSERT_EQ(ClassifierTokens(script), ParserTokens(script)) << "script: " << script;
  }
}

}  // namespace
}  // namespace qv
