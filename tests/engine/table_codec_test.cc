// The table file codec: header line, quotes, line kinds and record blocks.
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "engine/table_codec.h"
#include "platform/errors.h"
#include "platform/text_file.h"

namespace qv {
namespace {

using testing::Crlf;
using testing::Items;
using Strings = std::vector<std::string>;

std::string Header(const Strings& names, const Strings& types, int32_t next_id) {
  TStrGrid grid;
  for (const auto& n : names) grid.FieldNames.Add(n);
  for (const auto& t : types) grid.FieldTypes.Add(t);
  grid.NextId = next_id;
  return grid.BuildHeaderLine();
}

TEST(TableCodec, BuildHeaderLineWritesLastidOnlyForLowerCaseAutoinc) {
  EXPECT_EQ(Header({"id", "name"}, {"autoinc", "string"}, 5),
            R"(<table fields="id,name" types="autoinc,string" lastid="5">)");
  EXPECT_EQ(Header({"id", "name"}, {"AUTOINC", "string"}, 5),
            R"(<table fields="id,name" types="AUTOINC,string">)");
  EXPECT_EQ(Header({"a", "b"}, {"string", "myautoincx"}, -1),
            R"(<table fields="a,b" types="string,myautoincx" lastid="-1">)");
  EXPECT_EQ(Header({}, {}, -1), R"(<table fields="" types="">)");
}

TEST(TableCodec, ParseHeaderLineFillsTheFieldLists) {
  TStrGrid grid;
  EXPECT_TRUE(grid.ParseHeaderLine(
      R"(<table fields="id,name" types="autoinc,string" lastid="1">)"));
  EXPECT_EQ(Items(grid.FieldNames), (Strings{"id", "name"}));
  EXPECT_EQ(Items(grid.UpperFieldNames), (Strings{"ID", "NAME"}));
  EXPECT_EQ(Items(grid.FieldTypes), (Strings{"autoinc", "string"}));
  EXPECT_EQ(grid.ColCount, 2);
  EXPECT_EQ(grid.RowCount, 1);
  EXPECT_EQ(grid.NextId, 2);
  // The header round-trips: built back it names the id about to be given.
  EXPECT_EQ(grid.BuildHeaderLine(),
            R"(<table fields="id,name" types="autoinc,string" lastid="2">)");
}

TEST(TableCodec, ParseHeaderLineEdgeCases) {
  struct Case {
    std::string line;
    bool has_lastid;
    int32_t next_id;
    Strings names;
    Strings types;
  } cases[] = {
      {R"(<table fields="a" types="string" lastid="-1">)", true, 0, {"a"}, {"string"}},
      {R"(<table fields="a" types="string">)", false, -1, {"a"}, {"string"}},
      {R"(<table fields="" types="">)", false, -1, {}, {}},
      {R"(<table fields="a,,b" types="x,y,">)", false, -1, {"a", "", "b"}, {"x", "y"}},
      {R"(<table   types="t" fields="f">)", false, -1, {"f"}, {"t"}},  // any order
      {R"(<table fields="a" fields="b">)", false, -1, {"b"}, {}},      // later piece wins
      {R"(<table fields=a>)", false, -1, {}, {}},                      // no quotes: empty
  };
  for (const auto& c : cases) {
    TStrGrid grid;
    EXPECT_EQ(grid.ParseHeaderLine(c.line), c.has_lastid) << c.line;
    EXPECT_EQ(grid.NextId, c.next_id) << c.line;
    EXPECT_EQ(Items(grid.FieldNames), c.names) << c.line;
    EXPECT_EQ(Items(grid.FieldTypes), c.types) << c.line;
    EXPECT_EQ(grid.ColCount, static_cast<int>(c.names.size()));
    EXPECT_EQ(grid.RowCount, 1);
  }
}

TEST(TableCodec, ParseHeaderLineRejectsALastidThatIsNoWholeNumber) {
  TStrGrid grid;
  EXPECT_THROW(grid.ParseHeaderLine(R"(<table fields="a" types="autoinc" lastid="x">)"),
               ConvertError);
  EXPECT_EQ(Items(grid.FieldNames), Strings{"a"});  // names appended before the failure
}

TEST(TableCodec, AHeaderIsReadAndBuiltWithoutAGrid) {
  TableHeader header;
  EXPECT_TRUE(ParseHeaderLine(
      R"(<table fields="id,name" types="autoinc,string" lastid="1">)", header));
  EXPECT_EQ(Items(header.names), (Strings{"id", "name"}));
  EXPECT_EQ(Items(header.upper_names), (Strings{"ID", "NAME"}));
  EXPECT_EQ(Items(header.types), (Strings{"autoinc", "string"}));
  EXPECT_EQ(header.field_count, 2);
  EXPECT_EQ(header.next_id, 2);
  EXPECT_TRUE(header.has_lastid);
  EXPECT_EQ(BuildHeaderLine(header),
            R"(<table fields="id,name" types="autoinc,string" lastid="2">)");
}

// A failed read leaves the header, and a grid's header fields, filled in as
// far as it got: the names and types before a bad lastid, nothing before a
// line that runs on past a CR.
TEST(TableCodec, AFailedHeaderReadFillsInWhatItReadFirst) {
  const std::string bad_lastid = R"(<table fields="a,b" types="autoinc" lastid="x">)";
  TableHeader header;
  try {
    ParseHeaderLine(bad_lastid, header, "t.xml");
    ADD_FAILURE() << "no error";
  } catch (const ConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("the header of t.xml has the lastid \"x\""),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Items(header.names), (Strings{"a", "b"}));
  EXPECT_EQ(header.field_count, 2);
  EXPECT_EQ(header.next_id, -1);

  TStrGrid grid;
  EXPECT_THROW(grid.ParseHeaderLine(bad_lastid), ConvertError);
  EXPECT_EQ(Items(grid.FieldTypes), Strings{"autoinc"});
  EXPECT_EQ(grid.ColCount, 2);
  EXPECT_EQ(grid.RowCount, 1);
  EXPECT_EQ(grid.NextId, -1);

  const std::string cr_alone = "<table fields=\"a\" types=\"string\">\r</table>\r";
  TableHeader refused;
  EXPECT_THROW(ParseHeaderLine(cr_alone, refused), InOutError);
  EXPECT_TRUE(refused.names.Empty());
  EXPECT_EQ(refused.field_count, 0);
  TStrGrid refusing;
  refusing.FieldNames.Add("kept");
  EXPECT_THROW(refusing.ParseHeaderLine(cr_alone), InOutError);
  EXPECT_EQ(Items(refusing.FieldNames), Strings{"kept"});
  EXPECT_EQ(refusing.ColCount, 0);
  EXPECT_EQ(refusing.RowCount, 0);
}

TEST(TableCodec, StripQuotesRemovesOneQuoteAtEachEnd) {
  struct Case {
    std::string in, out;
  } cases[] = {{"'abc'", "abc"}, {"\"abc'", "abc"}, {"'", ""},        {"", ""},
               {"ab'c", "ab'c"}, {"''x''", "'x'"},  {"abc\"", "abc"}, {"\"", ""}};
  for (const auto& c : cases) EXPECT_EQ(TStrGrid::StripQuotes(c.in), c.out) << c.in;
}

TEST(TableCodec, ClassifyLineBySubstringOfTheUpperCasedLine) {
  struct Case {
    std::string line;
    bool header, record, record_end, closing;
  } cases[] = {
      {"</table>", false, false, false, true},
      {"\t</record>", false, false, true, false},
      {"\t<record>", false, true, false, false},
      {"<TaBle fields=\"a\">", true, false, false, false},
      {testing::kProlog, false, false, false, false},
      {"\t\t<field><table</field>", true, false, false, false},
      {"\t\t<field>x</field>", false, false, false, false},
  };
  for (const auto& c : cases) {
    auto k = TStrGrid::ClassifyLine(c.line);
    EXPECT_EQ(k.header, c.header) << c.line;
    EXPECT_EQ(k.record, c.record) << c.line;
    EXPECT_EQ(k.record_end, c.record_end) << c.line;
    EXPECT_EQ(k.closing, c.closing) << c.line;
  }
}

class RecordBlockTest : public testing::EngineTest {
 protected:
  // Reads the block that starts at the file's first line.
  TStrGrid::RecordBlock ReadFirst(const std::string& bytes, int col_count,
                                  std::string* next_line = nullptr) {
    db_.Write("b.xml", bytes);
    TextReader in(db_.Path() + "b.xml");
    TStrGrid grid;
    grid.ColCount = col_count;
    std::string line;
    in.ReadLine(line);
    auto block = grid.ReadRecordBlock(in, line);
    last_ = line;
    if (next_line) {
      next_line->clear();
      in.ReadLine(*next_line);
    }
    // The raw lines the block consumed, from the form that keeps them.
    TextReader again(db_.Path() + "b.xml");
    std::string_view first;
    again.ReadLine(first);
    StringList values;
    grid.ReadRecordBlock(again, first, values, &raw_);
    return block;
  }
  std::string last_;
  std::string raw_;  // the consumed lines joined by CR LF
};

TEST_F(RecordBlockTest, ReadsOneValuePerField) {
  std::string next;
  auto block = ReadFirst(Crlf({"\t<record>", "\t\t<field>0</field>",
                               "\t\t<field>Ann</field>", "\t</record>", "</table>"}),
                         2, &next);
  EXPECT_EQ(Items(block.values), (Strings{"0", "Ann"}));
  EXPECT_EQ(
      raw_,
      "\t<record>\r\n\t\t<field>0</field>\r\n\t\t<field>Ann</field>\r\n\t</record>");
  EXPECT_EQ(last_, "\t</record>");
  EXPECT_EQ(next, "</table>");
}

TEST_F(RecordBlockTest, ShortBlockGivesEmptyTrailingValuesAndIsConsumedWhole) {
  std::string next;
  auto block = ReadFirst(Crlf({"\t<record>", "\t\t<field>a</field>",
                               "\t\t<field>b</field>", "\t</record>", "</table>"}),
                         3, &next);
  EXPECT_EQ(Items(block.values), (Strings{"a", "b", ""}));
  EXPECT_EQ(next, "</table>");
}

// Reading stops after ColCount values: the line after the last value read
// (here the first surplus field line) is the block's last raw line, and
// the main loop meets whatever follows as ordinary lines.
TEST_F(RecordBlockTest, LongBlockLeavesTheLinesAfterItsLastValueToTheCaller) {
  std::string next;
  auto block =
      ReadFirst(Crlf({"\t<record>", "\t\t<field>a</field>", "\t\t<field>b</field>",
                      "\t\t<field>c</field>", "\t\t<field>d</field>", "\t</record>"}),
                2, &next);
  EXPECT_EQ(Items(block.values), (Strings{"a", "b"}));
  EXPECT_EQ(last_, "\t\t<field>c</field>");
  EXPECT_EQ(next, "\t\t<field>d</field>");
}

TEST_F(RecordBlockTest, FieldValueEndsAtTheFirstLessThan) {
  auto block = ReadFirst(Crlf({"\t<record>", "\t\t<field></field>", "\t\t<field>abc",
                               "\t\t<field>a<b</field>", "noangle", "\t</record>"}),
                         4);
  EXPECT_EQ(Items(block.values), (Strings{"", "", "a", ""}));
}

TEST_F(RecordBlockTest, BlockCutShortByTheEndOfTheFile) {
  auto block = ReadFirst(Crlf({"\t<record>", "\t\t<field>a</field>"}), 3);
  EXPECT_EQ(Items(block.values), (Strings{"a", "", ""}));
  EXPECT_EQ(raw_, "\t<record>\r\n\t\t<field>a</field>");
}

// A block in the written layout is read in one go from the bytes after
// its record line; whatever that way accepts, it reads as the line-by-line
// way does (the same values, the same lines consumed), and it leaves the
// rest to that way.
TEST_F(RecordBlockTest, TheWrittenLayoutReadsInOneGoAsLineByLine) {
  struct Case {
    int col_count;
    std::string after;  // the bytes after the record line
    bool plain;         // read in one go
  };
  const std::string rest = "\t<record>\r\n";  // the next block
  const Case cases[] = {
      {2, "\t\t<field>0</field>\r\n\t\t<field>Ann</field>\r\n\t</record>\r\n", true},
      {0, "\t</record>\r\n", true},
      {1, "\t\t<field></field>\r\n\t</record>\r\n", true},
      {1, "\t\t<field>a\rb</field>\r\n\t</record>\r\n", true},  // a CR stays in the value
      {1, "\t\t<field>a<b</field>\r\n\t</record>\r\n", false},
      {1, "\t\t<field>a</field>\n\t</record>\r\n", false},
      {1, "\t\t<field>a</field>\r\n\t</record>\n", false},
      {1, "\t\t<FIELD>a</field>\r\n\t</record>\r\n", false},
      {1, "\t\t<field>a</field>\r\n\t\t<field>b</field>\r\n\t</record>\r\n", false},
      {2, "\t\t<field>a</field>\r\n\t</record>\r\n", false},  // short
      {1, "\t\t<field>a</field>\r\n\t</record> \r\n", false},
      {1, "\t\t<field>ab", false},  // cut short
  };
  for (const Case& c : cases) {
    TStrGrid grid;
    grid.ColCount = c.col_count;
    StringList plain_values;
    const size_t length = grid.ReadPlainBlock(c.after + rest, plain_values);
    EXPECT_EQ(length != 0, c.plain) << ::testing::PrintToString(c.after);
    // The form that leaves the values where they lie reads the same.
    const std::string bytes = c.after + rest;
    std::vector<std::string_view> views;
    EXPECT_EQ(grid.ReadPlainBlock(bytes, views), length);
    if (!length) continue;
    EXPECT_EQ(Strings(views.begin(), views.end()), Items(plain_values));
    db_.Write("b.xml", "\t<record>\r\n" + c.after + rest);
    TextReader in(db_.Path() + "b.xml");
    std::string line;
    ASSERT_TRUE(in.ReadLine(line));
    const TStrGrid::RecordBlock block = grid.ReadRecordBlock(in, line);
    EXPECT_EQ(Items(plain_values), Items(block.values))
        << ::testing::PrintToString(c.after);
    EXPECT_EQ(length, c.after.size()) << ::testing::PrintToString(c.after);
    ASSERT_TRUE(in.ReadLine(line));
    EXPECT_EQ(line, "\t<record>");
  }
}

// The form that reads into kept storage gives what the list form gives:
// the same values, the lines consumed (joined by CR LF), and the same
// place in the file, block after block over a table of blocks of every
// shape, with LF and CR LF line ends and the end of the file in a block.
TEST_F(RecordBlockTest, BothFormsReadTheSame) {
  const Strings blocks[] = {
      {"\t<record>", "\t\t<field>0</field>", "\t\t<field>Ann</field>", "\t</record>"},
      {"\t<record>", "\t\t<field>1</field>", "\t</record>"},   // short
      {"\t<RECORD>", "\t\t<field>a<b</field>", "x</Record>"},  // end on a field line
      {"\t<record>", "\t\t<field>2</field>", "\t\t<field>b</field>",
       "\t\t<field>c</field>", "\t</record>"},  // long
      {"\t<record>", "", "\t\t<field>3"},
      {"\t<record>"},
  };
  for (int col_count : {0, 1, 2, 3}) {
    for (const char* end : {"\r\n", "\n"}) {
      std::string bytes;
      for (const auto& block : blocks)
        for (const auto& l : block) bytes += l + end;
      for (bool cut : {false, true}) {  // the file ends in the last block
        std::string file = cut ? bytes + "\t<record>" + end + "\t\t<field>z" : bytes;
        db_.Write("b.xml", file);
        TextReader lists(db_.Path() + "b.xml");
        TextReader kept(db_.Path() + "b.xml");
        TextReader plain(db_.Path() + "b.xml");  // line by line, for the raw lines
        TStrGrid grid;
        grid.ColCount = col_count;
        StringList values{"stale", "values", "of", "a", "wider", "block"};
        std::string raw = "stale";
        std::string line;
        std::string_view view;
        int read = 0;
        while (lists.ReadLine(line)) {
          ASSERT_TRUE(kept.ReadLine(view));
          ASSERT_EQ(view, line);
          std::string joined;
          ASSERT_TRUE(plain.ReadLine(joined));
          if (!TStrGrid::ClassifyLine(line).record) continue;
          const TStrGrid::RecordBlock block = grid.ReadRecordBlock(lists, line);
          grid.ReadRecordBlock(kept, view, values, &raw);
          const std::string where = std::to_string(col_count) + (cut ? " cut" : "") +
                                    (end[0] == '\n' ? " lf" : " crlf") + " block " +
                                    std::to_string(read++);
          EXPECT_EQ(Items(values), Items(block.values)) << where;
          // The raw lines are the lines the block consumed, as a plain
          // reader reads them.
          for (size_t at = raw.find("\r\n"); at != std::string::npos;
               at = raw.find("\r\n", at + 2)) {
            std::string next;
            ASSERT_TRUE(plain.ReadLine(next)) << where;
            joined += "\r\n" + next;
          }
          EXPECT_EQ(raw, joined) << where;
          ASSERT_EQ(int(block.values.Count()), col_count) << where;
        }
        EXPECT_FALSE(kept.ReadLine(view));
        EXPECT_GT(read, 2);
      }
    }
  }
}

TEST_F(RecordBlockTest, WrittenBlockReadsBack) {
  {
    TextWriter out(db_.Path() + "w.xml");
    StringList values{"0", "", "New\r\nYork"};
    TStrGrid::WriteRecordBlock(out, values);
    out.Close();
  }
  EXPECT_EQ(db_.Read("w.xml"),
            Crlf({"\t<record>", "\t\t<field>0</field>", "\t\t<field></field>",
                  "\t\t<field>New  York</field>", "\t</record>"}));
}

}  // namespace
}  // namespace qv
