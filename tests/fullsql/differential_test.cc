// The module against SQLite itself: random tables are written as table
// files and, with the values the engine's reader gives them, into native
// in-memory SQLite tables; every query of a table of queries must give
// the same rows, values and types both ways. The tables hold what table
// files hold in practice: empty values, non-numbers in integer and float
// fields, Latin-1 letters, and values with "<" in them, which the reader
// cuts at the "<".
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "fullsql/full_query.h"
#include "fullsql/result_rows.h"
#include "fullsql/text_edge.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using fullsql::CellType;

// A value as stored in the file and as SQLite should see it.
struct Value {
  // The text as written between the field tags. It can differ from what a reader gets:
  // "Oslo<btail" is stored where text holds "Oslo".
  std::string stored;
  // Tells which of the members below counts. For null none of them does.
  CellType type = CellType::kText;
  std::string text;  // the text SQLite holds (Latin-1), for kText
  int64_t integer = 0;
  double real = 0;
};

struct Table {
  std::string name;
  std::vector<std::string> fields;
  std::vector<std::string> types;  // engine type names
  // Each record has one value per field, in the order of fields. FileText and LoadNative both rely
  // on that order.
  std::vector<std::vector<Value>> records;
};

// All draws come from one random state, so a table depends on the seed and on every draw made
// before it. Adding or reordering a draw changes all the data that follows.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  Value Of(const std::string& type) {
    // One draw from 0 to 99 picks the kind of value. The first 12 give an empty one, so the later
    // limits apply to 12 and up: an integer field gets a plain number in 68 of 100 cases, a
    // hexadecimal one in 5 and text in 15.
    const int pick = Below(100);
    Value v;
    // An empty value is empty text in a string field but null in a number field, and the module
    // has to make the same difference.
    if (pick < 12) return Text("", type == "string" ? CellType::kText : CellType::kNull);
    if (type == "integer") {
      if (pick < 80) {
        // Gives -20 to 20. The small range makes equal values common, so grouping, DISTINCT and
        // joins have something to work on.
        v.integer = Below(41) - 20;
        v.stored = std::to_string(v.integer);
        v.type = CellType::kInteger;
      } else if (pick < 85) {
        // The engine reads 0x1F as 31, while SQLite would keep that text as text in an INTEGER
        // column. The native table is therefore given the number itself.
        v.integer = 31;
        v.stored = "0x1F";
        v.type = CellType::kInteger;
      } else {
        // Text SQLite keeps as text in an INTEGER column too. A decimal such
        // as "1.5" stays text here but would become a real there; the
        // full-query test shows it.
        v = Text(Pick({"n/a", "12abc", "-", "1 2", "Zo\xEB"}));
      }
    } else if (type == "float") {
      if (pick < 80) {
        v.stored = Pick({"1.5", "-2.25", "3", "0.125", "-7", "2e1", "10.75", "0"});
        // The real value is parsed from the stored text, so "2e1" is 20 and "3" is a real as well,
        // not an integer.
        v.real = std::stod(v.stored);
        v.type = CellType::kReal;
      } else {
        v = Text(Pick({"abc", "1,5", "NaN", "?"}));
      }
    } else {
      const std::string word = Pick({"Oslo", "Porto", "oslo", "\xC6r\xF8", "Zo\xEB",
                                     "a b", "O'Neil", "42", "-3", "x"});
      // Values under 12 have already returned, so this takes 12 to 19, or 8 in 100.
      if (pick < 20) {
        // The reader takes a field's value up to its first "<".
        v = Text(word);
        v.stored = word + "<" + Pick({"b", "/i>", ""}) + "tail";
      } else {
        v = Text(word);
      }
    }
    return v;
  }

  // Gives 0 to n - 1, so n must be at least 1. It is public because the test draws its table sizes
  // from the same state.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  static Value Text(const std::string& text, CellType type = CellType::kText) {
    Value v;
    v.stored = text;
    v.text = text;
    v.type = type;
    return v;
  }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Below(static_cast<int>(choices.size())));
  }
  std::mt19937 random_;
};

// The generator is taken by reference, so each table goes on where the last one stopped.
Table MakeTable(Generator& generate, std::string name, std::vector<std::string> fields,
                std::vector<std::string> types, int records) {
  Table table{std::move(name), std::move(fields), std::move(types), {}};
  for (int r = 0; r < records; ++r) {
    std::vector<Value> record;
    for (size_t f = 0; f < table.fields.size(); ++f) {
      if (table.types[f] == "autoinc") {
        Value id;
        // Ids count up from 0 and draw nothing from the generator.
        id.integer = r;
        id.stored = std::to_string(r);
        id.type = CellType::kInteger;
        record.push_back(id);
      } else {
        record.push_back(generate.Of(table.types[f]));
      }
    }
    table.records.push_back(std::move(record));
  }
  return table;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

std::string FileText(const Table& table) {
  // The last id is the number of records less one, as ids start at 0: 60 records give 59. The
  // count is unsigned, so a table needs at least one record, which the sizes in the test ensure.
  testing::TableFileBuilder file("<table fields=\"" + Joined(table.fields) +
                                 "\" types=\"" + Joined(table.types) + "\" lastid=\"" +
                                 std::to_string(table.records.size() - 1) + "\">");
  for (const auto& record : table.records) {
    std::vector<std::string> stored;
    for (const Value& v : record) stored.push_back(v.stored);
    file.Add(stored);
  }
  return file.Text();
}

// Returns nothing because the ASSERT macros leave the function with a plain return. A failure here
// ends the loading but not the calling test.
void LoadNative(sqlite3* db, const Table& table) {
  std::string create = "CREATE TABLE " + table.name + " (";
  std::string insert = "INSERT INTO " + table.name + " VALUES (";
  for (size_t f = 0; f < table.fields.size(); ++f) {
    const std::string& type = table.types[f];
    // Both statements are built without their closing bracket, which is added where they are used.
    // An id column is a plain INTEGER, with no key declared on it.
    create += (f ? ", " : "") + table.fields[f] +
              (type == "autoinc" || type == "integer" ? " INTEGER"
               : type == "float"                      ? " REAL"
                                                      : " TEXT");
    insert += f ? ", ?" : "?";
  }
  ASSERT_EQ(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr),
            SQLITE_OK);
  for (const auto& record : table.records) {
    for (size_t f = 0; f < record.size(); ++f) {
      const Value& v = record[f];
      // SQLite numbers parameters from 1.
      const int at = static_cast<int>(f) + 1;
      if (v.type == CellType::kNull) sqlite3_bind_null(stmt, at);
      if (v.type == CellType::kInteger) sqlite3_bind_int64(stmt, at, v.integer);
      if (v.type == CellType::kReal) sqlite3_bind_double(stmt, at, v.real);
      if (v.type == CellType::kText) {
        const std::string utf8 = Latin1ToUtf8(v.text);
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed because utf8 is
        // gone before the statement is stepped.
        sqlite3_bind_text(stmt, at, utf8.c_str(), -1, SQLITE_TRANSIENT);
      }
    }
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    // The statement must be reset before new values can be bound. Old bindings would outlast the
    // reset, so every parameter is bound again for each record.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
}

// The query run natively, its rows given as the module's runner gives
// them: Latin-1 text, NULL for null.
testing::ResultRows RunNative(sqlite3* db, const std::string& sql) {
  testing::ResultRows rows;
  sqlite3_stmt* stmt = nullptr;
  const std::string utf8 = Latin1ToUtf8(sql);
  if (sqlite3_prepare_v2(db, utf8.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // empty rows are returned. There is no statement to finalize when preparing fails.
    ADD_FAILURE() << sqlite3_errmsg(db);
    return rows;
  }
  const int columns = sqlite3_column_count(stmt);
  std::vector<std::string> names;
  for (int c = 0; c < columns; ++c)
    names.push_back(fullsql::ToLatin1(sqlite3_column_name(stmt, c)));
  rows.Begin(names);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> values;
    std::vector<CellType> types;
    for (int c = 0; c < columns; ++c) {
      // The type has to be read before the text, because asking for the text may convert the
      // value, and its type is undefined after that.
      const int type = sqlite3_column_type(stmt, c);
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      // A null gives no text pointer and becomes an empty string. Only its type then sets it apart
      // from empty text.
      values.push_back(text ? fullsql::ToLatin1(text) : "");
      types.push_back(type == SQLITE_NULL      ? CellType::kNull
                      : type == SQLITE_INTEGER ? CellType::kInteger
                      : type == SQLITE_FLOAT   ? CellType::kReal
                                               : CellType::kText);
    }
    rows.Row(values, types);
  }
  sqlite3_finalize(stmt);
  return rows;
}

TEST(DifferentialTest, QueriesGiveTheSameRowsThroughTheModuleAndNatively) {
  // Where a query has a LIMIT but no ORDER BY, the two sides agree only if the module yields
  // records in the order of the file, which is the order they were inserted natively.
  const char* const queries[] = {
      "SELECT * FROM people",
      "SELECT * FROM people WHERE age > 3 AND city = 'Oslo' OR score <= -2",
      "SELECT name, age FROM people WHERE age != 5 AND (score >= 1.5 OR name LIKE 'o%')",
      "SELECT name FROM people WHERE age BETWEEN -5 AND 5 OR age IS NULL",
      "SELECT * FROM people WHERE typeof(age) = 'text' OR typeof(score) = 'text'",
      "SELECT city, COUNT(*), SUM(age), AVG(score), MIN(name), MAX(age) FROM people "
      "GROUP BY city ORDER BY city",
      "SELECT city, COUNT(DISTINCT age) FROM people GROUP BY 1 HAVING COUNT(*) > 3 "
      "ORDER BY 2 DESC, 1",
      "SELECT DISTINCT city FROM people ORDER BY city DESC",
      "SELECT name, age, score FROM people ORDER BY age DESC, score, name DESC, id",
      "SELECT id, name FROM people ORDER BY id DESC LIMIT 7",
      "SELECT id FROM people LIMIT 5",
      "SELECT * FROM people WHERE age > 0 LIMIT 3",
      "SELECT COUNT(*) FROM people LIMIT 1",
      "SELECT DISTINCT city FROM people LIMIT 2",
      "SELECT city FROM people GROUP BY city LIMIT 2",
      "SELECT name FROM people ORDER BY name LIMIT 3",
      "SELECT id FROM people LIMIT 5 OFFSET 12",
      "SELECT id FROM people ORDER BY name, id LIMIT 4 OFFSET 3",
      "SELECT p.name, o.amount FROM people p JOIN orders o ON o.person = p.id "
      "WHERE o.amount > 0 ORDER BY p.id, o.id",
      "SELECT p.city, COUNT(o.id), TOTAL(o.amount) FROM people p LEFT JOIN orders o "
      "ON o.person = p.id GROUP BY p.city ORDER BY p.city",
      "SELECT name FROM people WHERE id IN (SELECT person FROM orders WHERE note = "
      "'Oslo') "
      "ORDER BY id",
      "SELECT (SELECT COUNT(*) FROM orders o WHERE o.person = p.id) AS n, p.id FROM "
      "people p "
      "ORDER BY n DESC, p.id LIMIT 10",
      "SELECT city, name FROM people p WHERE age = (SELECT MAX(age) FROM people q WHERE "
      "q.city = p.city) ORDER BY city, name",
      "SELECT upper(name), length(city), age * 2, score / 2 FROM people WHERE name > 'O'",
      "SELECT COUNT(*), COUNT(age), COUNT(score) FROM people",
      "SELECT note, COUNT(*) FROM orders GROUP BY note ORDER BY note",
  };
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Generator generate(seed);
    // People has 40 to 79 records and orders 60 to 119. An order's person is an ordinary integer
    // value, so negative numbers, nulls and text match nobody, which gives the joins unmatched
    // rows on both sides.
    const Table people = MakeTable(
        generate, "people", {"id", "name", "city", "age", "score"},
        {"autoinc", "string", "string", "integer", "float"}, 40 + generate.Below(40));
    Table orders =
        MakeTable(generate, "orders", {"id", "person", "amount", "note"},
                  {"autoinc", "integer", "float", "string"}, 60 + generate.Below(60));
    testing::TempFolder folder;
    folder.Write("people.xml", FileText(people));
    folder.Write("orders.xml", FileText(orders));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    LoadNative(db, people);
    LoadNative(db, orders);
    for (const char* query : queries) {
      SCOPED_TRACE(query);
      testing::ResultRows through_module;
      const auto outcome = fullsql::RunFullSql(folder.Path(), query, through_module);
      // The reason is read only when the check fails, since the message after an ASSERT is not
      // evaluated otherwise.
      ASSERT_FALSE(outcome.failure) << outcome.failure->reason;
      const testing::ResultRows native = RunNative(db, query);
      EXPECT_EQ(through_module.names, native.names);
      EXPECT_EQ(through_module.rows, native.rows);
      // The values are compared as text, so the number 42 and the text "42" look alike in rows.
      // The types tell them apart.
      EXPECT_EQ(through_module.types, native.types);
    }
    // SQLite refuses to close a connection with statements still open, so LoadNative and RunNative
    // finalize theirs first.
    sqlite3_close(db);
  }
}

}  // namespace
}  // namespace qv
