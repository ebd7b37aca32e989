/*
 * Checks tSqlParser from the outside: scripts go into Parse, and the tokens, statements and
 * statement spans that come out are compared with written tables or with a second way of getting
 * them. The small helpers turn the parser's lists into plain vectors, so that whole results can be
 * compared at once. The reshaping steps are tried both on statements copied out of a parsed script
 * and on token lists set by hand, which skip Parse. SplitDelimiters is measured against a slow
 * model kept here, and several tests run through every short script over a small alphabet.
 */
#include "engine/sql_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace qv {
namespace {

using Tokens = std::vector<std::string>;

// The result is a copy, so it still holds after the parser behind the list is parsed again or
// changed.
Tokens Items(const StringList& list) {
  Tokens out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

// The script's tokens after Parse.
Tokens ScriptTokens(const tSqlParser& parser) {
  // The ";" between statements are in this list as tokens of their own, while StatementsOf leaves
  // them out.
  Tokens out;
  for (int i = 0; i < parser.TokenCount(); ++i) out.emplace_back(parser.Token(i));
  return out;
}

// A tSqlParser is itself a StringList, so this can hand it tokens that Parse never made. Clearing
// first makes the list hold exactly the given tokens.
void SetItems(StringList& list, const Tokens& tokens) {
  list.Clear();
  for (const auto& t : tokens) list.Add(t);
}

// Walks until Statement gives null, which is how it answers an index past the last statement. An
// empty statement is a list without items, not null, so "a;;b" gives three entries with the middle
// one empty.
std::vector<Tokens> StatementsOf(const tSqlParser& parser) {
  std::vector<Tokens> out;
  for (int i = 0; parser.Statement(i) != nullptr; ++i)
    out.push_back(Items(*parser.Statement(i)));
  return out;
}

// ---- Whole scripts through Parse ------------------------------------------

struct ParseCase {
  const char* name;
  std::string script;
  // One inner list per statement, without the ";" that ends it. An inner {} is an empty statement;
  // an outer {} means the script has no statements at all.
  std::vector<Tokens> statements;
};

// Each case gets a parser of its own, so no token or character set is carried from one script to
// the next. The trace puts the case's name into a failure message.
void ExpectStatements(const std::vector<ParseCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tSqlParser parser;
    parser.Parse(c.script);
    EXPECT_EQ(StatementsOf(parser), c.statements);
  }
}

// Every delimiter becomes a token of its own, so ">=" in F arrives as ">" and "=", and VARCHAR(20)
// in A as four tokens. Keywords come out in upper case however they were typed, as E shows, while
// person, name and city keep their case.
TEST(SqlParserParse, WorkedStatements) {
  ExpectStatements({
      {"A",
       "CREATE TABLE person (id INT AUTO_INCREMENT, name VARCHAR(20), PRIMARY KEY (id));",
       {{"CREATE",  "TABLE", "person",  "(",  "id", "INT", "AUTO_INCREMENT",
         ",",       "name",  "VARCHAR", "(",  "20", ")",   ",",
         "PRIMARY", "KEY",   "(",       "id", ")",  ")"}}},
      {"B",
       "INSERT INTO person (name, city) VALUES ('Ann', 'Rome');",
       {{"INSERT", "INTO", "person", "(", "name", ",", "city", ")", "VALUES", "(",
         "'Ann'", ",", "'Rome'", ")"}}},
      {"C",
       "INSERT INTO person VALUES (1, 'Ann', 'Rome')",
       {{"INSERT", "INTO", "person", "VALUES", "(", "1", ",", "'Ann'", ",", "'Rome'",
         ")"}}},
      {"D",
       "SELECT name, city FROM person WHERE city = 'Rome' ORDER BY name;",
       {{"SELECT", "name", ",", "city", "FROM", "person", "WHERE", "city", "=", "'Rome'",
         "ORDER BY", "name"}}},
      {"E",
       "update person set city='Oslo' where id=2",
       {{"UPDATE", "person", "SET", "city", "=", "'Oslo'", "WHERE", "id", "=", "2"}}},
      {"F",
       "DELETE FROM person WHERE id >= 2",
       {{"DELETE", "FROM", "person", "WHERE", "id", ">", "=", "2"}}},
      {"G", "DROP TABLE person", {{"DROP", "TABLE", "person"}}},
  });
}

// Most of these results follow from the order of the steps. Blanks inside single quotes survive
// the first split, but the delimiters are cut afterwards without regard to single quotes: 'Smith,
// John' becomes 'Smith, a comma, and John' with its leading blank. A token that begins with a
// double quote is not cut, so "New York",x stays one token once city and = are cut off before it.
// Comments go first of all, together with their line feed, so x# gone and y on the next line
// become xy.
TEST(SqlParserParse, FurtherScripts) {
  ExpectStatements({
      {"quoted date is cut at its delimiters",
       "select * from t where date='2004-01-05'",
       {{"SELECT", "*", "FROM", "T", "WHERE", "DATE", "=", "'2004", "-", "01", "-",
         "05'"}}},
      {"comment up to the line feed",
       "SELECT * FROM person # all rows\nWHERE id<>3;",
       {{"SELECT", "*", "FROM", "person", "WHERE", "id", "<", ">", "3"}}},
      {"only the first ORDER BY is merged",
       "SELECT x FROM a ORDER BY x; SELECT y FROM b ORDER BY y",
       {{"SELECT", "x", "FROM", "A", "ORDER BY", "x"},
        {"SELECT", "Y", "FROM", "B", "ORDER", "BY", "Y"}}},
      {"unclosed double quote drops the rest", "SELECT \"abc FROM t", {{"SELECT"}}},
      {"one final ; is removed",
       "SELECT * FROM person;",
       {{"SELECT", "*", "FROM", "person"}}},
      {"two final ; leave an empty statement",
       "SELECT * FROM person;;",
       {{"SELECT", "*", "FROM", "person"}, {}}},
      {"empty statement between", "a;;b", {{"A"}, {}, {"B"}}},
      {"a lone ;", ";", {}},
      {"empty script", "", {}},
      {"blanks and comments only", " \t\r\n# nothing here\r\n  # nor here", {}},
      {"; inside single quotes cuts the statement",
       "INSERT INTO person VALUES ('Smith, John', 'a;b')",
       {{"INSERT", "INTO", "person", "VALUES", "(", "'Smith", ",", " John'", ",", "'a"},
        {"b'", ")"}}},
      {"; inside double quotes does not",
       "INSERT INTO person VALUES ('Smith, John', \"a;b\")",
       {{"INSERT", "INTO", "person", "VALUES", "(", "'Smith", ",", " John'", ",",
         "\"a;b\")"}}},
      {"token beginning with a double quote keeps its comma",
       "SELECT * FROM t WHERE city=\"New York\",x",
       {{"SELECT", "*", "FROM", "T", "WHERE", "city", "=", "\"New York\",x"}}},
      {"# inside a quoted value starts a comment",
       "SELECT * FROM t WHERE name='a#b'\nORDER BY name",
       {{"SELECT", "*", "FROM", "T", "WHERE", "name", "=", "'aORDER BY name"}}},
      {"comment ends at LF of CR LF and joins the lines",
       "DROP TABLE x# gone\r\ny",
       {{"DROP", "TABLE", "xy"}}},
      {"comment without a line end", "DROP TABLE x #", {{"DROP", "TABLE", "x"}}},
      {"ORDER as the last token",
       "SELECT x FROM t ORDER",
       {{"SELECT", "x", "FROM", "T", "ORDER"}}},
      {"ORDER BY with BY last", "SELECT x ORDER BY", {{"SELECT", "x", "ORDER BY"}}},
      {"any piece of the keyword list is upper-cased",
       "Select SELECT select Sel t a y date data name id city person",
       {{"SELECT", "SELECT", "SELECT", "SEL", "T", "A", "Y", "DATE", "data", "name", "id",
         "city", "person"}}},
      {"quoted text is never upper-cased",
       "select 'from' \"as\"",
       {{"SELECT", "'from'", "\"as\""}}},
      {"operators and numbers arrive in pieces",
       "WHERE id<=3.5 AND x=-1.5",
       {{"WHERE", "id", "<", "=", "3", ".", "5", "AND", "x", "=", "-", "1", ".", "5"}}},
      {"blanks inside quotes stay, quote opens mid-token",
       "UPDATE t SET city='New York'\tWHERE\r\nid=1",
       {{"UPDATE", "T", "SET", "city", "=", "'New York'", "WHERE", "id", "=", "1"}}},
      {"double quote inside single quotes joins a phrase",
       "SELECT 'it\"s' x \"y\" z",
       {{"SELECT", "'it\"s' x \"y\"", "z"}}},
      {"phrase never closed is dropped with its tokens",
       "SELECT a 'b\"c' d e",
       {{"SELECT", "A"}}},
  });
}

TEST(SqlParserParse, TokensHoldTheWholeScriptAndReParseReplacesEverything) {
  tSqlParser parser;
  // An item put in by hand before Parse must not survive it; the count of 0 below proves that.
  parser.Add("left over");
  parser.Parse("a;;b;");
  EXPECT_EQ(parser.Count(), 0);  // the items are left for one statement's tokens
  // The script cuts into five tokens; the last ";" is dropped and four stay. The two ";" left
  // divide them into three statements: A, an empty one, and B.
  EXPECT_EQ(ScriptTokens(parser), (Tokens{"A", ";", ";", "B"}));
  ASSERT_EQ(parser.StatementCount(), 3);
  // An index at or past the count gives null, which loops such as StatementsOf use as their end. A
  // negative index is an error and throws.
  EXPECT_EQ(parser.Statement(3), nullptr);
  EXPECT_EQ(parser.Statement(100), nullptr);
  EXPECT_THROW(parser.Statement(-1), ListIndexError);

  // The second script is shorter than the first, so any token or statement left from before would
  // show up here.
  parser.Parse("DROP TABLE t");
  EXPECT_EQ(ScriptTokens(parser), (Tokens{"DROP", "TABLE", "T"}));
  EXPECT_EQ(StatementsOf(parser), (std::vector<Tokens>{{"DROP", "TABLE", "T"}}));

  // A script without tokens must also clear the former result, not leave it standing.
  parser.Parse("# only a comment");
  EXPECT_EQ(parser.TokenCount(), 0);
  EXPECT_EQ(parser.StatementCount(), 0);
  EXPECT_EQ(parser.Statement(0), nullptr);
}

// A statement read token by token, copied into a list, or made into a
// list of its own: the same tokens, whichever way Parse went (in one walk,
// or pass by pass for a phrase), also for a token too long to keep its
// size beside its place.
TEST(SqlParserParse, StatementsReadEveryWayAgree) {
  // This is 16,777,216 characters, and 16,777,218 with the single quotes the script puts around
  // it.
  const std::string long_value(size_t{1} << 24, 'v');
  // The first script ends in ";;" and so has an empty third statement. In the second, the joined
  // phrase is still cut at its ";", because it begins with a single quote. In the third, a
  // statement follows the long token, so a wrong size would also shift what comes after it.
  const std::string scripts[] = {
      "SELECT a FROM t; select b from u ORDER BY b;;",
      "SELECT 'x\"y' a;b \"z\"; DROP TABLE t",  // a phrase joined
      "SELECT x; INSERT INTO t VALUES ('" + long_value + "');x",
  };
  for (const std::string& script : scripts) {
    // The trace is cut to 40 characters so that a failure doesn't print the millions of the long
    // value.
    SCOPED_TRACE(script.substr(0, 40));
    tSqlParser parser;
    parser.Parse(script);
    Tokens all;
    for (int s = 0; s < parser.StatementCount(); ++s) {
      const Tokens listed = Items(*parser.Statement(s));
      StringList copy;
      // The target starts with an item of its own: CopyStatement must replace what the list holds,
      // not add to it.
      copy.Add("left over");
      parser.CopyStatement(s, copy);
      EXPECT_EQ(Items(copy), listed);
      Tokens one_by_one;
      for (int k = 0; k < parser.StatementTokenCount(s); ++k)
        one_by_one.emplace_back(parser.StatementToken(s, k));
      EXPECT_EQ(one_by_one, listed);
      // Rebuilds the script's token list from its statements by putting back the ";" between them.
      // An empty statement adds just its ";", which is how the ";;" at the end of the first script
      // comes out right.
      if (s > 0) all.push_back(";");
      all.insert(all.end(), listed.begin(), listed.end());
    }
    EXPECT_EQ(ScriptTokens(parser), all);
    StringList copy;
    // Here one past the end throws, unlike Statement, which gives null for the same index. Callers
    // of these three have to stay below the counts.
    EXPECT_THROW(parser.CopyStatement(parser.StatementCount(), copy), ListIndexError);
    EXPECT_THROW(parser.StatementToken(0, parser.StatementTokenCount(0)), ListIndexError);
    EXPECT_THROW(parser.Token(parser.TokenCount()), ListIndexError);
  }
  tSqlParser parser;
  parser.Parse(scripts[2]);
  // Counting from 0, the statement is INSERT, INTO, T, VALUES, "(" and then the value, so the long
  // token has index 5.
  EXPECT_EQ(parser.StatementToken(1, 5), "'" + long_value + "'");
  EXPECT_EQ(parser.StatementToken(2, 0), "x");
}

// Both sets are empty in a new parser and are filled by Parse. Code that runs a single pass
// without Parse has to set them itself, as ExpectSplitMatchesReference does.
TEST(SqlParserParse, EmptySetsGetTheirDefaultsOthersAreKept) {
  tSqlParser parser;
  EXPECT_TRUE(parser.Blanks.Empty());
  EXPECT_TRUE(parser.Delimiters.Empty());
  parser.Parse("x");
  EXPECT_EQ(parser.Blanks, DefaultBlanks());
  EXPECT_EQ(parser.Delimiters, DefaultDelimiters());
  // All 256 byte values are tried, so an extra member of a set is found as well as a lacking one.
  // Where char is signed, the values from 128 up reach Contains as negative numbers.
  for (int c = 0; c < 256; ++c) {
    const bool blank = c == 9 || c == 10 || c == 13 || c == 32;
    const bool delimiter = (c >= 40 && c <= 47) || (c >= 58 && c <= 62);
    EXPECT_EQ(parser.Blanks.Contains(char(c)), blank) << c;
    EXPECT_EQ(parser.Delimiters.Contains(char(c)), delimiter) << c;
  }

  tSqlParser commas_only;
  // A set that has members before Parse is kept as it is. With the comma as the one delimiter,
  // "x=1" stays whole, where the default set would cut it at "=".
  commas_only.Delimiters = CharSet::Of(",");
  commas_only.Parse("x=1,y");
  EXPECT_EQ(ScriptTokens(commas_only), (Tokens{"x=1", ",", "Y"}));
}

// A quote character that is also a delimiter keeps the passes apart, so
// Parse takes them one by one; the tokens, statements and spans come out
// as the passes define them.
TEST(SqlParserParse, AQuoteThatIsADelimiterTakesThePassesOneByOne) {
  tSqlParser parser;
  // The default delimiters with the single quote added. The quotes still protect the blank in 'a
  // b' during the first split, and are then cut off as tokens of their own, leaving a b between
  // them.
  parser.Delimiters = CharSet::Of("()*+,-./:;<=>'");
  parser.Parse("SELECT 'a b';x # end");
  EXPECT_EQ(ScriptTokens(parser), (Tokens{"SELECT", "'", "a b", "'", ";", "x"}));
  EXPECT_EQ(StatementsOf(parser),
            (std::vector<Tokens>{{"SELECT", "'", "a b", "'"}, {"x"}}));
  // The first span covers SELECT 'a b', characters 0 to 11, and the ";" at 12 belongs to neither
  // span. The comment after x is outside the second one.
  EXPECT_EQ(parser.StatementSpans, (std::vector<TextSpan>{{0, 12}, {13, 14}}));
  // The passes work on the parser's own items, yet Parse leaves none behind on this route either.
  EXPECT_EQ(parser.Count(), 0);
}

// Parse with the default sets takes its one walk; the passes run by hand
// on the text it left (its comments taken out), in Parse's order, must
// give the same tokens and statements. Scripts with quotes of both kinds,
// phrases open and closed, ";", ORDER BY and keyword pieces.
TEST(SqlParserParse, PassesOneByOneGiveTheWalksTokens) {
  std::vector<std::string> scripts = {
      "SELECT name, city FROM person WHERE city = 'Rome' ORDER BY name;",
      "select x from a order by x; select y from b order by y;;",
      "INSERT INTO person VALUES ('Smith, John', 'a;b', \"a;b\")",
      "SELECT 'x\"y'   a;b \t \"z\" ; SELECT \"New York\",x",
      "SELECT 1 # ;\nFROM t; DROP TABLE \"abc FROM t",
      "x=\"a,b\"\"c d\" ORDER\nBY ;",
  };
  // Every script up to five characters over quotes, blanks, cuts and a
  // keyword piece.
  const std::string alphabet = "y\"' ;,(";
  // Seven characters at lengths one to five make 19,607 scripts. Each round adds every letter to
  // every script of the round before.
  std::vector<std::string> shorter{""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const auto& s : shorter)
      for (char c : alphabet) longer.push_back(s + c);
    shorter = longer;
    scripts.insert(scripts.end(), shorter.begin(), shorter.end());
  }
  for (const std::string& script : scripts) {
    tSqlParser parser;
    parser.Parse(script);
    const Tokens walked = ScriptTokens(parser);
    const std::vector<Tokens> statements = StatementsOf(parser);
    // From here the passes use the parser's own items, which Parse left empty; the expected
    // results were copied out above because the passes replace them.
    parser.SplitTokens();
    // Phrases must be joined before delimiters are cut: SplitDelimiters leaves a token alone if it
    // begins with a double quote, so a phrase has to be one token by then.
    parser.JoinQuoted();
    while (parser.SplitDelimiters()) {
    }
    // Just one final ";" goes, and it goes before the statements are split. A script ending in
    // ";;" therefore keeps one ";" and with it an empty last statement.
    if (parser.Count() > 0 && parser.Get(parser.Count() - 1) == ";")
      parser.Delete(parser.Count() - 1);
    parser.UpperKeywords();
    parser.MergeOrderBy();
    parser.SplitStatements();
    ASSERT_EQ(ScriptTokens(parser), walked) << "script: " << script;
    ASSERT_EQ(StatementsOf(parser), statements) << "script: " << script;
  }
}

// ---- Reshaping for the executors ------------------------------------------

TEST(SqlParserReshape, WorkedStatementsAsTheExecutorsSeeThem) {
  // Each script is parsed, its first statement is copied into a second parser, and the two
  // reshaping steps run there. The result has every comma list as one token and no parentheses:
  // "(", "name", ",", "city", ")" becomes "name,city".
  const struct {
    const char* name;
    std::string script;
    Tokens reshaped;
  } cases[] = {
      {"B",
       "INSERT INTO person (name, city) VALUES ('Ann', 'Rome');",
       {"INSERT", "INTO", "person", "name,city", "VALUES", "'Ann','Rome'"}},
      {"C",
       "INSERT INTO person VALUES (1, 'Ann', 'Rome')",
       {"INSERT", "INTO", "person", "VALUES", "1,'Ann','Rome'"}},
      {"D",
       "SELECT name, city FROM person WHERE city = 'Rome' ORDER BY name;",
       {"SELECT", "name,city", "FROM", "person", "WHERE", "city", "=", "'Rome'",
        "ORDER BY", "name"}},
      {"comma inside a single-quoted value is glued back",
       "INSERT INTO person VALUES ('Smith, John', 'x')",
       {"INSERT", "INTO", "person", "VALUES", "'Smith, John','x'"}},
      {"double-quoted value followed by a comma",
       "INSERT INTO t VALUES (\"New York\", 'x')",
       {"INSERT", "INTO", "T", "VALUES", "\"New York\",'x'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tSqlParser script;
    script.Parse(c.script);
    ASSERT_NE(script.Statement(0), nullptr);
    tSqlParser statement;  // a statement grid's parser never runs Parse
    statement.Assign(*script.Statement(0));
    // Joining comes first. In the last case the token "New York", ends in a comma and is glued to
    // the token before it; that is still "(", which StripParens then takes off. With the
    // parentheses already gone, VALUES would stand there instead.
    statement.JoinCommaLists();
    statement.StripParens();
    EXPECT_EQ(Items(statement), c.reshaped);
  }
}

// A token whose first comma is its last character is glued to its neighbours on both sides, and
// the list goes on as long as commas follow: a , b c gives "a,b" and "c". Nothing is put between
// the pieces, so 'Smith, John' gets back exactly the blank it had. A comma in the middle of a
// token starts no list, and a comma at either end of the items simply has one neighbour less.
TEST(SqlParserReshape, JoinCommaLists) {
  const struct {
    Tokens in, out;
  } cases[] = {
      {{"name", ",", "city"}, {"name,city"}},
      {{"a", ",", ",", "b"}, {"a,,b"}},
      {{"a", ",", "b", "c"}, {"a,b", "c"}},
      {{"'Smith", ",", " John'"}, {"'Smith, John'"}},
      {{"(", "\"New York\",", "x", ")"}, {"(\"New York\",x", ")"}},  // first comma last
      {{"x", "\"a, b\"", "y"}, {"x", "\"a, b\"", "y"}},              // first comma inside
      {{"a", ","}, {"a,"}},
      {{",", "x", "y"}, {",x", "y"}},  // a comma first begins the list itself
      {{}, {}},
  };
  for (const auto& c : cases) {
    tSqlParser parser;
    SetItems(parser, c.in);
    parser.JoinCommaLists();
    EXPECT_EQ(Items(parser), c.out) << ::testing::PrintToString(c.in);
  }
}

// At most one character goes from each token. A token holding "(" loses its first character, and
// otherwise one holding ")" loses its last: "(x)" gives "x)" and "f(x)" gives "(x)". A token left
// empty is removed, also when several stand in a row, as in the last case.
TEST(SqlParserReshape, StripParens) {
  const struct {
    Tokens in, out;
  } cases[] = {
      {{"(", "x", ")"}, {"x"}},
      {{"(x"}, {"x"}},
      {{"x)"}, {"x"}},
      {{"(x)"}, {"x)"}},
      {{"f(x)"}, {"(x)"}},
      {{"'a)b'", "1,2"}, {"'a)b", "1,2"}},
      {{"(", ")", "(", ")"}, {}},
  };
  for (const auto& c : cases) {
    tSqlParser parser;
    SetItems(parser, c.in);
    parser.StripParens();
    EXPECT_EQ(Items(parser), c.out) << ::testing::PrintToString(c.in);
  }
}

TEST(SqlParserReshape, LongValueListBecomesOneToken) {
  std::string values;
  // Parse cuts this into 5,000 numbers and 4,999 commas, which JoinCommaLists must bring back into
  // a single token.
  for (int i = 0; i < 5000; ++i) values += (i ? ", " : "") + std::to_string(i);
  tSqlParser script;
  script.Parse("INSERT INTO t VALUES (" + values + ");");
  tSqlParser statement;
  statement.Assign(*script.Statement(0));
  statement.JoinCommaLists();
  statement.StripParens();
  std::string joined = values;
  // The blanks after the commas were dropped when Parse split the script, so the joined token has
  // none.
  std::erase(joined, ' ');
  EXPECT_EQ(Items(statement), (Tokens{"INSERT", "INTO", "T", "VALUES", joined}));
}

// ---- SplitDelimiters against the repeated-pass definition -----------------

// One pass exactly as the tokenizer's rule reads: each token is cut at most
// once, at its first delimiter.
bool ReferencePass(Tokens& tokens, const CharSet& delimiters) {
  Tokens next;
  bool split = false;
  for (const auto& t : tokens) {
    // A token of one character has to be passed over: a lone "," would otherwise be cut into ","
    // and an empty token on every pass, and the repeated passes would never end.
    if (t.size() == 1 || (!t.empty() && t[0] == '"')) {
      next.push_back(t);
      continue;
    }
    size_t p = 0;
    while (p < t.size() && !delimiters.Contains(t[p])) ++p;
    // No delimiter was found. An empty token ends up here too, as both p and its size are 0.
    if (p == t.size()) {
      next.push_back(t);
      continue;
    }
    split = true;
    // The token has at least two characters here, so neither piece is empty. The rest may begin
    // with a double quote, as with ,"x,y", and then the next pass leaves it whole.
    if (p == 0) {
      next.push_back(t.substr(0, 1));
      next.push_back(t.substr(1));
    } else if (p == t.size() - 1) {
      // A delimiter at the end gives two pieces; cutting it as in the middle case would add an
      // empty third token.
      next.push_back(t.substr(0, p));
      next.push_back(t.substr(p));
    } else {
      // What follows the delimiter waits for the next pass: "a,b,c" gives a, "," and "b,c" now,
      // and b, "," and c one pass later.
      next.push_back(t.substr(0, p));
      next.push_back(t.substr(p, 1));
      next.push_back(t.substr(p + 1));
    }
  }
  tokens = std::move(next);
  return split;
}

// The outcome of the first pass is kept apart because it tells whether the tokens as given had
// anything to cut, and that is what SplitDelimiters is expected to return. The last of the
// repeated passes always returns false.
Tokens ReferenceSplit(Tokens tokens, const CharSet& delimiters, bool* first_pass) {
  *first_pass = ReferencePass(tokens, delimiters);
  while (ReferencePass(tokens, delimiters)) {
  }
  return tokens;
}

void ExpectSplitMatchesReference(const Tokens& tokens) {
  tSqlParser parser;
  // Parse never runs on this parser, so its delimiters would stay empty without this line.
  parser.Delimiters = DefaultDelimiters();
  SetItems(parser, tokens);
  bool reference_split = false;
  const Tokens expected = ReferenceSplit(tokens, parser.Delimiters, &reference_split);
  EXPECT_EQ(parser.SplitDelimiters(), reference_split);
  EXPECT_EQ(Items(parser), expected);
  // A second call must find nothing left to cut and change nothing. That is also what ends the
  // loop that calls SplitDelimiters until it returns false.
  EXPECT_FALSE(parser.SplitDelimiters());
  EXPECT_EQ(Items(parser), expected);
}

// An example from the table: a,"b,c",d is cut after the a, and the rest, "b,c",d, begins with a
// double quote and stays whole. So the result is three tokens, although the text has three commas.
TEST(SqlParserSplitDelimiters, OneWalkEqualsRepeatedPasses) {
  const Tokens table = {
      "x",
      ",",
      "\"",
      "",
      "abc",
      ",a",
      "a,",
      ",,",
      ",,,",
      "a,,b",
      "a,b,c,d",
      "(id));",
      "20),",
      "-1.5",
      "<=",
      "<>",
      "()",
      "(((",
      "'2004-01-05'",
      "'Smith, John'",
      "'a;b')",
      "\"a,b\"",
      "\"a;b\")",
      "\"",
      "x=\"a,b\"",
      ",\"x,y\"",
      "a,\"b,c\",d",
      "\"a\",b",
      "a\"b,c",
      "VARCHAR(20)",
      "x=-1",
      "a.b",
      "*",
      "f(*)",
      "=\"",
      "'it\"s'",
      "1,2,3,4,5,6,7,8,9,10",
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t);
    ExpectSplitMatchesReference({t});
  }
  // Together in one list, tokens that are cut stand beside tokens that are not, so the order of
  // the pieces among their neighbours is checked too.
  ExpectSplitMatchesReference(table);  // all at once, in one list
}

TEST(SqlParserSplitDelimiters, EveryShortTokenOverAMixedAlphabet) {
  // Letters, delimiters and a double quote in every order up to length 5:
  // covers delimiters at first and last positions, runs of them, and
  // remainders that begin with a double quote.
  const std::string alphabet = "a,(\"=";
  // The empty token is just the seed from which the longer ones grow. Five characters at lengths
  // one to five make 3,905 tokens, each tested in a list of its own.
  Tokens tokens{""};
  Tokens all;
  for (int length = 1; length <= 5; ++length) {
    Tokens longer;
    for (const auto& t : tokens)
      for (char c : alphabet) longer.push_back(t + c);
    tokens = longer;
    all.insert(all.end(), tokens.begin(), tokens.end());
  }
  for (const auto& t : all) {
    SCOPED_TRACE(t);
    ExpectSplitMatchesReference({t});
  }
}

// ---- Where each statement lies in the script ---------------------------------

struct SpanCase {
  const char* name;
  std::string script;
  // Offsets into the script as given, with end one past the last character. The ";" is outside; an
  // empty statement has begin equal to end.
  std::vector<TextSpan> spans;
};

std::string SpanText(const std::string& script, TextSpan span) {
  return script.substr(span.begin, span.end - span.begin);
}

// Parse takes the comments out before it finds tokens, but the spans must still point into the
// original text. In "SEL#x\nECT 1;2" the two halves of SELECT lie at 0 and 6, and the statement's
// span runs from 0 to 11 with the comment inside it. In "a;;b" the empty statement lies at 2,
// between the two ";".
TEST(SqlParserStatementSpans, TextRangesOfTheScriptAsGiven) {
  const std::vector<SpanCase> cases = {
      {"one statement, its ; left out", "SELECT * FROM person;", {{0, 20}}},
      {"blanks around statements stay outside",
       "  SELECT 1 ;  SELECT 2  ",
       {{2, 10}, {14, 22}}},
      {"empty statement between two ;", "a;;b", {{0, 1}, {2, 2}, {3, 4}}},
      {"empty first statement", ";x", {{0, 0}, {1, 2}}},
      {"two ; at the end leave an empty statement",
       "SELECT * FROM person;;",
       {{0, 20}, {21, 21}}},
      {"line ends, CR LF included",
       "SELECT 1;\r\nSELECT *\r\nFROM t\r\n",
       {{0, 8}, {11, 27}}},
      {"comments inside a statement are part of it, before and after are not",
       "# head\nSELECT *\n# mid\nFROM t; # tail\nDROP TABLE t # end",
       {{7, 28}, {37, 49}}},
      {"a ; inside a comment cuts nothing",
       "SELECT 1 # ;\nFROM t; DROP TABLE t",
       {{0, 19}, {21, 33}}},
      {"a comment joining two tokens", "SEL#x\nECT 1;2", {{0, 11}, {12, 13}}},
      {"a ; inside single quotes cuts",
       "INSERT INTO p VALUES ('a;b'); SELECT 1",
       {{0, 24}, {25, 28}, {30, 38}}},
      {"a ; inside double quotes does not",
       "SELECT \"a;b\" FROM t; SELECT 2",
       {{0, 19}, {21, 29}}},
      {"a joined phrase keeps the blanks of the script",
       "SELECT 'x\"y'   a;b \t \"z\" ; SELECT 2",
       {{0, 16}, {17, 24}, {27, 35}}},
      {"an unclosed double quote drops the rest",
       "SELECT 1; SELECT \"abc FROM t",
       {{0, 8}, {10, 16}}},
      {"ORDER BY merged across a comment",
       "SELECT x FROM a ORDER # c\nBY x;SELECT y",
       {{0, 30}, {31, 39}}},
      {"a trailing comment without line end", "SELECT 1 # done", {{0, 8}}},
      {"a comment right after the last token",
       "DROP TABLE t# gone\n;x",
       {{0, 12}, {20, 21}}},
      {"a comment right before the first token",
       "x;# one\n# two\nSELECT",
       {{0, 1}, {14, 20}}},
      {"operators cut from their neighbours",
       "DELETE FROM t WHERE id>=2;x",
       {{0, 25}, {26, 27}}},
      {"nothing but blanks and comments", " # only\n\t", {}},
      {"empty script", "", {}},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    tSqlParser parser;
    parser.Parse(c.script);
    // Both counts are asserted before the loop, since it uses the same index for the expected and
    // the found spans.
    ASSERT_EQ(parser.StatementSpans.size(), c.spans.size());
    ASSERT_EQ(parser.StatementCount(), static_cast<int>(c.spans.size()));
    for (size_t i = 0; i < c.spans.size(); ++i) {
      SCOPED_TRACE(i);
      // The texts are compared first because they are easier to read in a failure; the offsets are
      // compared as well, since equal text can stand at several places in a script.
      EXPECT_EQ(SpanText(c.script, parser.StatementSpan(static_cast<int>(i))),
                SpanText(c.script, c.spans[i]));
      EXPECT_EQ(parser.StatementSpan(static_cast<int>(i)), c.spans[i]);
    }
    // One past the last statement, StatementSpan gives a default TextSpan, where Statement gives
    // null and CopyStatement throws.
    EXPECT_EQ(parser.StatementSpan(static_cast<int>(c.spans.size())), TextSpan{});
  }
}

// Three spans are replaced by one. It starts at 2 because the blanks before x are not part of the
// statement.
TEST(SqlParserStatementSpans, ReParseReplacesTheSpans) {
  tSqlParser parser;
  parser.Parse("a;b;c");
  parser.Parse("  x");
  EXPECT_EQ(parser.StatementSpans, (std::vector<TextSpan>{{2, 3}}));
}

// Every script over a small alphabet of letters, blanks, line ends, ";",
// "#" and a delimiter, up to six characters: each statement's span lies
// within the script, after the one before it, and its text parsed alone
// gives exactly that statement's tokens.
TEST(SqlParserStatementSpans, EachSpanParsedAloneGivesItsStatement) {
  // Six characters at lengths one to six make 55,986 scripts, each parsed whole and then again
  // statement by statement.
  const std::string alphabet = "a;# \n(";
  std::vector<std::string> scripts{""};
  std::vector<std::string> all;
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> longer;
    for (const auto& s : scripts)
      for (char c : alphabet) longer.push_back(s + c);
    scripts = std::move(longer);
    all.insert(all.end(), scripts.begin(), scripts.end());
  }
  for (const std::string& script : all) {
    tSqlParser parser;
    parser.Parse(script);
    ASSERT_EQ(parser.StatementSpans.size(), static_cast<size_t>(parser.StatementCount()))
        << script;
    // The end of the span before. Keeping each begin at or after it proves that the spans are in
    // order and don't overlap.
    size_t after = 0;
    for (int i = 0; i < parser.StatementCount(); ++i) {
      const TextSpan span = parser.StatementSpan(i);
      ASSERT_LE(after, span.begin) << script;
      ASSERT_LE(span.begin, span.end) << script;
      ASSERT_LE(span.end, script.size()) << script;
      after = span.end;
      tSqlParser alone;
      alone.Parse(SpanText(script, span));
      const Tokens expected = Items(*parser.Statement(i));
      const std::vector<Tokens> got = StatementsOf(alone);
      // Text without tokens parses to no statements at all, not to one empty statement, so an
      // empty statement needs a comparison of its own.
      if (expected.empty())
        EXPECT_TRUE(got.empty()) << script << " statement " << i;
      else
        EXPECT_EQ(got, std::vector<Tokens>{expected}) << script << " statement " << i;
    }
  }
}

}  // namespace
}  // namespace qv
