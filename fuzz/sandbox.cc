#include "fuzz/sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/table_file.h"

namespace qv::fuzz {

namespace {

namespace fs = std::filesystem;

using testing::Crlf;
using testing::kProlog;
using testing::PeopleTable;
using testing::TableText;

// Number and date fields, and values that are empty or longer than names.
std::string MixedTable() {
  return TableText(
      R"(<table fields="k,price,born,memo" types="integer,float,datetime,string">)",
      {{"1", "2.5", "2004-01-05", ""},
       {"-7", "-0.25", "1999-12-31 23:59:59", "a longer value than any name"},
       {"2147483647", "1e3", "", "Smith, John"}});
}

// The third field, note, has no type name.
std::string NoTypeTable() {
  return TableText(R"(<table fields="id,name,note" types="autoinc,string" lastid="1">)",
                   {{"0", "Dee", "first"}, {"1", "eve", ""}});
}

// A lastid that is no number, a block short of fields, a block without
// its end line, a field line without tags and no closing line.
std::string BrokenTable() {
  return Crlf({kProlog, R"(<table fields="a,b" types="integer,string" lastid="7q">)",
               "\t<record>", "\t\t<field>5</field>", "\t</record>", "\t<record>",
               "\t\t<field>6</field>", "plain", "\t<record>", "\t\t<field>7"});
}

// Lengths around the reader's buffer (256 KiB): the first value ends
// before the buffer's end, so the 300 short records after it cross it;
// the second is longer than the buffer.
constexpr size_t kLongLengths[] = {250000, 300000};

std::string LongValue(size_t length) {
  std::string value(length, ' ');
  for (size_t i = 0; i < length; ++i)
    value[i] = static_cast<char>('a' + (i * 7 + length) % 26);
  return value;
}

std::string LongTable() {
  testing::TableFileBuilder table(
      R"(<table fields="id,name" types="autoinc,string" lastid="303">)");
  table.Add({"0", "first"});
  table.Add({"1", LongValue(kLongLengths[0])});
  for (size_t id = 2; id < 302; ++id)
    table.Add({std::to_string(id), "short" + std::to_string(id)});
  table.Add({"302", LongValue(kLongLengths[1])});
  table.Add({"303", "last"});
  return table.Text();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool LongValueIntact(std::string_view value) {
  static const std::string whole[] = {LongValue(kLongLengths[0]),
                                      LongValue(kLongLengths[1])};
  for (const std::string& long_value : whole)
    if (value.size() == long_value.size()) return value == long_value;
  return true;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz sandbox: cannot write %s\n", path.c_str());
    std::abort();
  }
}

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "qvfuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("fuzz sandbox: mkdtemp");
    std::abort();
  }
  root_ = pattern + "/";
  db_ = root_ + "db/";
  log_ = root_ + "log/";
  fs::create_directory(db_);
  fs::create_directory(log_);
  fs::create_directory(root_ + "other");
  WriteFile(root_ + "people.xml", PeopleTable());
  WriteFile(root_ + "other/people.xml", PeopleTable());
}

Sandbox::~Sandbox() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Sandbox::ResetDb(std::string_view extra, bool with_extra) const {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(db_, ec))
    fs::remove_all(entry.path(), ec);
  WriteFile(db_ + "people.xml", PeopleTable());
  WriteFile(db_ + "t.xml", MixedTable());
  WriteFile(db_ + "notype.xml", NoTypeTable());
  WriteFile(db_ + "broken.xml", BrokenTable());
  WriteFile(db_ + "Empty.XML", "");
  fs::create_directory(db_ + "folder.xml");
  // Only a token that begins with a double quote can carry a "/" into a
  // table name; with this folder such a name could lead out of the
  // database folder and back in, and then up to its neighbours.
  fs::create_directory(db_ + "\"sub");
  static const std::string long_table = LongTable();
  WriteFile(db_ + "long.xml", long_table);
  if (with_extra) WriteFile(db_ + "fuzz.xml", extra);
}

Sandbox::Snapshot Sandbox::TakeSnapshot() const {
  Snapshot snapshot;
  const fs::path root(root_);
  const fs::path db = root / "db";
  for (auto it = fs::recursive_directory_iterator(root);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.lexically_relative(root).string();
    if (path == db) {
      snapshot[name] = "folder";
      it.disable_recursion_pending();
    } else if (it->is_symlink()) {
      snapshot[name] = "link " + fs::read_symlink(path).string();
    } else if (it->is_directory()) {
      snapshot[name] = "folder";
    } else {
      snapshot[name] = "file " + ReadFile(path);
    }
  }
  return snapshot;
}

void Sandbox::ExpectSame(const Snapshot& before, const Snapshot& after, const char* who) {
  for (const auto& [name, what] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      std::fprintf(stderr, "%s: %s outside the database folder was removed\n", who,
                   name.c_str());
      std::abort();
    }
    if (it->second != what) {
      std::fprintf(stderr, "%s: %s outside the database folder was changed\n", who,
                   name.c_str());
      std::abort();
    }
  }
  for (const auto& [name, what] : after) {
    if (before.count(name) == 0) {
      std::fprintf(stderr, "%s: %s was created outside the database folder\n", who,
                   name.c_str());
      std::abort();
    }
  }
}

}  // namespace qv::fuzz
