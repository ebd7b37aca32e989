// Notes name what a statement passed over. Each mistake below is one a
// user with other SQL habits makes; the dialect passes its words over, so
// the run must give exactly what the script without those words gives
// (result, log, files), and the note must name the words and what was
// done instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/statement_notes.h"
#include "engine_fixture.h"

namespace qv {
namespace {

using testing::EngineTest;
using testing::TableText;

// The ages and cities are spread so that obeying a passed-over word would show. "age > 20" matches
// Ann, Cy, Dana and Emil, whereas adding "AND city = 'Oslo'" would leave only Ann and Dana, so the
// compared results would differ.
const std::string kPeople = TableText(
    R"(<table fields="id,name,city,age" types="autoinc,string,string,integer" lastid="4">)",
    {{"0", "Ann", "Oslo", "42"},
     {"1", "bob", "Lyon", "17"},
     {"2", "Cy", "Rome", "30"},
     {"3", "Dana", "Oslo", "25"},
     {"4", "Emil", "Lyon", "61"}});

// One mistake and its expected handling. as_run must itself earn no note, so where the dialect
// reads a wrong operator in its own way, as_run spells out that reading: "age != 42" is paired
// with "age ! =". An empty words list means that the note marks nothing in the script, though it
// still has a text.
struct MistakeCase {
  const char* typed;
  // The script that does what the dialect does with `typed`.
  const char* as_run;
  // The note's text after "Note: statement N (first words): ".
  const char* reason;
  // The words of the script the note marks, in order.
  std::vector<std::string> words;
};

// Turns one run into a single string, so that two scripts can be compared with one equality check.
// The notes are held apart from that string, because they are the one thing in which the typed
// script and its as_run script must differ.
class StatementNotes : public EngineTest {
 protected:
  // What a run leaves that a user sees: the cells, the log's lines without
  // their time stamps, and the table file.
  std::string Observed(const std::string& script) {
    // Both files are written afresh before each run. Otherwise the second of two compared runs
    // would start from records that the first had already deleted or changed.
    db_.Write("people.xml", kPeople);
    // Emptying the backup removes what an earlier run left there, so text found in it afterwards
    // comes from this run.
    db_.Write("people.xml.bak", "");
    auto grid = Run(script);
    std::string seen;
    // The brackets keep cell borders visible: the cells "a" and "b" give "[a][b]", which can't be
    // mistaken for one cell "ab".
    for (const std::string& item : testing::Items(*grid)) seen += "[" + item + "]";
    seen += "\n" + log_.LastError + "\n";
    for (const std::string& cause : log_.RunCauses()) seen += cause + "\n";
    seen += db_.Read("people.xml") + db_.Read("people.xml.bak");
    notes_ = grid->Notes;
    return seen;
  }
  // Holds the notes of the latest Observed call only. Each call replaces them, so a test has to
  // check them before it runs the next script.
  std::vector<Note> notes_;
};

TEST_F(StatementNotes, EachMistakeIsNamedAndTheResultIsWhatTheDialectGives) {
  const MistakeCase cases[] = {
      {"SELECT name FROM people WHERE age > 20 AND city = 'Oslo'",
       "SELECT name FROM people WHERE age > 20",
       "\"AND city = 'Oslo'\" is passed over: a WHERE tests one condition, here age > 20",
       {"AND city = 'Oslo'"}},
      {"SELECT name FROM people WHERE age > 20 or city = 'Oslo'",
       "SELECT name FROM people WHERE age > 20",
       "\"or city = 'Oslo'\" is passed over: a WHERE tests one condition, here age > 20",
       {"or city = 'Oslo'"}},
      {"SELECT name FROM people WHERE age != 42",
       "SELECT name FROM people WHERE age ! =",
       "\"!=\" is no operator here: a condition is FIELD = VALUE, FIELD < VALUE, FIELD > "
       "VALUE or FIELD LIKE VALUE; no record matches",
       {}},
      {"SELECT name FROM people WHERE age BETWEEN 20 AND 40",
       "SELECT name FROM people WHERE age BETWEEN 20",
       "\"BETWEEN\" is no operator here: a condition is FIELD = VALUE, FIELD < VALUE, "
       "FIELD > VALUE or FIELD LIKE VALUE; no record matches; \"AND 40\" is passed over: "
       "a "
       "WHERE tests one condition, here age BETWEEN 20",
       {"AND 40"}},
      {"SELECT name FROM people WHERE name >= 'C'",
       "SELECT name FROM people WHERE name > =",
       "\">=\" is no operator here: a condition is FIELD = VALUE, FIELD < VALUE, FIELD > "
       "VALUE or FIELD LIKE VALUE; it was read as name > \"=\"",
       {}},
      {"SELECT name FROM people LIMIT 2",
       "SELECT name FROM people",
       "LIMIT 2 is passed over: SELECT shows up to 500 records",
       {"LIMIT 2"}},
      {"SELECT name, age FROM people ORDER BY age DESC",
       "SELECT name, age FROM people ORDER BY age",
       "DESC is passed over: ORDER BY sorts upwards",
       {"DESC"}},
      {"SELECT name FROM people GROUP BY city",
       "SELECT name FROM people",
       "GROUP BY city is passed over: SELECT does not group records",
       {"GROUP BY city"}},
      {"SELECT name FROM people ORDER BY name DESC LIMIT 1",
       "SELECT name FROM people ORDER BY name",
       "DESC is passed over: ORDER BY sorts upwards; LIMIT 1 is passed over: SELECT "
       "shows "
       "up to 500 records",
       {"DESC", "LIMIT 1"}},
      {"SELECT name FROM people\nSELECT age FROM people",
       "SELECT name FROM people",
       "\"SELECT age FROM people\" is passed over: is a \";\" missing before it?",
       {"SELECT age FROM people"}},
      {"SELECT name FROM people -- every one",
       "SELECT name FROM people",
       "\"-- every one\" is passed over: comments start with \"#\"",
       {"-- every one"}},
      {"SELECT name FROM people WHERE name = 'Ann",
       // An unclosed value loses its first and its last character.
       "SELECT name FROM people WHERE name = 'An'",
       "the quote opened on line 1 is never closed, so the rest of the script is one "
       "value",
       {"'Ann"}},
      {"INSERT INTO people (name, city, age) VALUES ('Q', 'X')",
       "INSERT INTO people (name, city) VALUES ('Q', 'X')",
       "VALUES gives 2 values for the 3 fields of people (name, city, age): age is left "
       "empty",
       {}},
      {"INSERT INTO people VALUES (0, 'Q', 'X', 5, 'extra')",
       "INSERT INTO people VALUES (0, 'Q', 'X', 5)",
       "VALUES gives 5 values for the 4 fields of people (id, name, city, age): "
       "\"extra\" "
       "is dropped",
       {}},
      {"INSERT INTO people (nme, city) VALUES ('Q', 'X')",
       "INSERT INTO people (city) VALUES ('X')",
       "people has no field \"nme\" (fields: id, name, city, age): \"Q\" is dropped",
       {}},
      {"UPDATE people SET city = 'Rome', age = 50 WHERE id = 2",
       "UPDATE people SET city = 'Rome' WHERE id = 2",
       "SET changes one field: \", age = 50\" is passed over",
       {", age = 50"}},
      {"DELETE FROM people WHERE age > 40 LIMIT 1",
       "DELETE FROM people WHERE age > 40",
       "LIMIT 1 is passed over: DELETE removes every record that matches",
       {"LIMIT 1"}},
  };
  for (const MistakeCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // The as_run script goes first, and its notes are checked before the typed script overwrites
    // notes_. The check also proves that the expected result comes from a script in which nothing
    // was passed over.
    const std::string expected = Observed(c.as_run);
    // The text streamed after a gtest assertion is evaluated only when it fails, so notes_[0]
    // isn't read while the vector is empty.
    ASSERT_TRUE(notes_.empty()) << notes_[0].text;
    EXPECT_EQ(Observed(c.typed), expected);
    // A statement gets one note however many mistakes it holds; the reasons are joined with "; ",
    // as in the case with both DESC and LIMIT 1. ASSERT stops the test here, because the lines
    // below index the first note.
    ASSERT_EQ(notes_.size(), 1u);
    const std::string& text = notes_[0].text;
    const std::string prefix = "Note: statement 1 (";
    ASSERT_TRUE(text.starts_with(prefix)) << text;
    // The quoted statement may hold brackets of its own, so the search is for bracket, colon and
    // space together. In "VALUES ('Q', 'X')): VALUES gives" the inner bracket is followed by
    // another bracket and doesn't match; the outer one does, and adding 3 steps past the mark.
    const size_t reason = text.find("): ");
    ASSERT_NE(reason, std::string::npos) << text;
    EXPECT_EQ(text.substr(reason + 3), c.reason);
    std::vector<std::string> words;
    const std::string script = c.typed;
    // Spans are offsets into the whole script, with end just past the last character. In "SELECT
    // name FROM people LIMIT 2" the span 24 to 31 cuts out "LIMIT 2".
    for (const TextSpan& span : notes_[0].words)
      words.push_back(script.substr(span.begin, span.end - span.begin));
    EXPECT_EQ(words, c.words);
  }
}

TEST_F(StatementNotes, ScriptsWithoutMistakesGetNone) {
  // These come close to the mistakes above without being any: ASC agrees with the upward sort, a
  // ";" may close the last statement, a "#" comment is no passed-over text, and the VALUES counts
  // fit their fields.
  for (const char* script : {
           "SELECT name FROM people WHERE age > 20 ORDER BY name ASC",
           "SELECT name, city FROM people WHERE city LIKE 'O%' AS who, where",
           "SELECT * FROM people;\n# a comment\nSELECT name FROM people;",
           "INSERT INTO people (name, city, age) VALUES ('Q', 'X', 3)",
           "INSERT INTO people VALUES (0, 'Q', 'X', 3)",
           "UPDATE people SET city = 'Rome' WHERE id = 2",
           "DELETE FROM people WHERE name = 'bob'",
           "CREATE TABLE t (id INT AUTO_INCREMENT, name VARCHAR(40), PRIMARY KEY (id))",
           "DROP TABLE people",
       }) {
    // The returned text is ignored, as only the notes matter here. The call still restores
    // people.xml, so each script starts with the full table.
    Observed(script);
    EXPECT_TRUE(notes_.empty()) << script << ": " << notes_[0].text;
  }
}

TEST_F(StatementNotes, NotesNameTheirStatementAndEachOneGetsItsOwn) {
  Observed(
      "SELECT * FROM people;\nSELECT name FROM people LIMIT 2;\n"
      "SELECT name FROM people ORDER BY name DESC");
  // Statement 1 earns no note, so a note's place in the list and its statement number differ:
  // notes_[0] belongs to statement 2. Numbers count from 1.
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_EQ(notes_[0].statement, 2);
  EXPECT_EQ(
      notes_[0].text,
      "Note: statement 2 (SELECT name FROM people LIMIT 2): LIMIT 2 is passed over: "
      "SELECT shows up to 500 records");
  EXPECT_EQ(notes_[1].statement, 3);
}

// A statement that reports an error is explained by its cause line; the
// words it never reached are not named as passed over.
TEST_F(StatementNotes, AFailedStatementGetsItsCauseAndNoNote) {
  // The operator cases use the integer field age. The same ">=" on the string field name, in the
  // first test, is read as a comparison and earns a note instead of an error. In the last case the
  // line break of the script appears as a space in the cause line.
  struct Case {
    const char* script;
    const char* cause;
  } cases[] = {
      {"SELECT * FROM people WHERE age >= 30",
       "Cause: statement 1 (SELECT * FROM people WHERE age >= 30): \">=\" is no operator "
       "here: a condition is FIELD = VALUE, FIELD < VALUE, FIELD > VALUE or FIELD LIKE "
       "VALUE"},
      {"SELECT * FROM people WHERE age <> 3",
       "Cause: statement 1 (SELECT * FROM people WHERE age <> 3): \"<>\" is no operator "
       "here: a condition is FIELD = VALUE, FIELD < VALUE, FIELD > VALUE or FIELD LIKE "
       "VALUE"},
      {"-- all of them\nSELECT * FROM people",
       "Cause: statement 1 (-- all of them SELECT * FROM people): \"-\" is not a "
       "statement "
       "word (the words are SELECT, INSERT, UPDATE, DELETE, CREATE and DROP); comments "
       "start with \"#\""},
  };
  for (const Case& c : cases) {
    Observed(c.script);
    // Guards the index below: without a cause line there would be no first element to compare.
    ASSERT_FALSE(log_.RunCauses().empty()) << c.script;
    EXPECT_EQ(log_.RunCauses()[0], c.cause);
    EXPECT_TRUE(notes_.empty()) << c.script << ": " << notes_[0].text;
  }
}

// SELECT reads the first 500 record blocks; one line further tells
// whether more follow, without reading the rest.
TEST_F(StatementNotes, SelectSaysWhenRecordsFollowItsLastBlock) {
  // The two sizes sit on either side of the limit: with 500 records nothing is left out, with 501
  // exactly one is.
  for (int records : {500, 501}) {
    testing::TableFileBuilder table(R"(<table fields="id,num" types="autoinc,integer">)");
    for (int i = 0; i < records; ++i) table.Add({std::to_string(i), std::to_string(i)});
    db_.Write("big.xml", table.Text());
    // Each record's num equals its id, so with 501 records the last one (num 500) would match "num
    // > 498" but lies beyond the blocks that are read. The grid shows the second SELECT only, yet
    // carries the notes of both statements.
    auto grid = Run("SELECT id FROM big WHERE num > 498; SELECT id FROM big");
    // The heading row plus 500 records, for both table sizes.
    EXPECT_EQ(grid->RowCount, 501);
    if (records == 500) {
      EXPECT_TRUE(grid->Notes.empty());
      continue;
    }
    ASSERT_EQ(grid->Notes.size(), 2u);
    // Only the end is compared, since the note opens with its statement. With a WHERE the note
    // says that later records may match; without one it says that they are left out.
    EXPECT_TRUE(grid->Notes[0].text.ends_with(
        "SELECT tests only the first 500 records of big.xml; later records may match"))
        << grid->Notes[0].text;
    EXPECT_TRUE(grid->Notes[1].text.ends_with(
        "SELECT shows only the first 500 records of big.xml; later records are left out"))
        << grid->Notes[1].text;
  }
}

// Needs no database, so it uses no fixture. The parser must have parsed the very script that is
// handed to GivenTokenSpans, as the spans are cut out of that text. Statement indexes count from 0
// here, unlike the numbers in notes.
TEST(GivenTokenSpans, FindEachTokenWhereTheScriptSpellsIt) {
  const std::string script =
      "select name # who\nFROM people order  by\tname;delete from t";
  tSqlParser parser;
  parser.Parse(script);
  std::vector<std::string> found;
  for (int i = 0; i < parser.StatementCount(); ++i)
    for (const TextSpan& span : GivenTokenSpans(script, parser, i))
      found.push_back(script.substr(span.begin, span.end - span.begin));
  // Spans keep the script's own letter case and spacing: "order  by" is one token with both its
  // blanks. The comment and the ";" give no span, and the second statement's "from" is found at
  // its own place, not at the first "FROM".
  EXPECT_EQ(found,
            (std::vector<std::string>{"select", "name", "FROM", "people", "order  by",
                                      "name", "delete", "from", "t"}));
}

}  // namespace
}  // namespace qv
