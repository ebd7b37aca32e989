// libFuzzer target for the script runner. Each input is run as a script
// by a fresh script grid against a small database folder that is put back
// to the same table files before every input: a well-formed table, a table
// with a field that has no type name, a malformed table, an empty file and
// a folder named like a table file.
//
// When the input holds the byte 0x01, the bytes before it become one more
// table file, fuzz.xml, and only the bytes after it are the script; so the
// table file codec meets arbitrary files as well as arbitrary scripts.
//
// Errors raised outside any statement are EngineError by design and end
// the run; everything else that leaves Execute (another exception, a
// crash, a sanitizer report, a leak, a hang) is a fault. So is any file
// the engine makes outside the database folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "platform/errors.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTableMarker = '\x01';
constexpr const char* kProlog = "<?xml version='1.0' encoding='ISO-8859-1'?>";

std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

using Record = std::initializer_list<std::string_view>;

// A well-formed table file: the prolog, `header`, one block per record and
// the closing line.
std::string TableText(std::string_view header, std::initializer_list<Record> records) {
  std::string out = Crlf({kProlog, header});
  for (const Record& record : records) {
    out += "\t<record>\r\n";
    for (std::string_view value : record) {
      out += "\t\t<field>";
      out += value;
      out += "</field>\r\n";
    }
    out += "\t</record>\r\n";
  }
  return out + "</table>\r\n";
}

std::string PeopleTable() {
  return TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
      {{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}});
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

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "script_fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

// <temp>/qvfuzz-XXXXXX/db/: the parent holds nothing but the database
// folder, so anything else appearing in it was written outside the folder.
struct FuzzFolder {
  std::string root;  // ends in "/"
  std::string db;    // root + "db/"

  FuzzFolder() {
    std::string pattern = (fs::temp_directory_path() / "qvfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("script_fuzz: mkdtemp");
      std::abort();
    }
    root = pattern + "/";
    db = root + "db/";
    fs::create_directory(db);
  }
  ~FuzzFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void Reset(std::string_view extra_table, bool with_extra) const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(db, ec)) fs::remove_all(entry, ec);
    WriteFile(db + "people.xml", PeopleTable());
    WriteFile(db + "notype.xml", NoTypeTable());
    WriteFile(db + "broken.xml", BrokenTable());
    WriteFile(db + "Empty.XML", "");
    fs::create_directory(db + "folder.xml");
    if (with_extra) WriteFile(db + "fuzz.xml", extra_table);
  }

  void CheckNothingOutside() const {
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().filename() != "db") {
        std::fprintf(stderr, "script_fuzz: file written outside the folder: %s\n",
                     entry.path().c_str());
        std::abort();
      }
    }
  }
};

FuzzFolder& Folder() {
  static FuzzFolder folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t marker = input.find(kTableMarker);
  const bool with_table = marker != std::string_view::npos;
  const std::string_view table = with_table ? input.substr(0, marker) : "";
  const std::string script(with_table ? input.substr(marker + 1) : input);

  const FuzzFolder& folder = Folder();
  folder.Reset(table, with_table);

  // The sort state is process-wide; every input starts from the same one.
  qv::OrderColumn = -1;
  qv::OrderFieldType = 0;

  qv::TLogFile log;  // clears ActiveLog again when it goes
  qv::ActiveLog = &log;
  try {
    qv::TStrGrid grid;
    grid.DataBasePath = folder.db;
    grid.Execute(script);
  } catch (const qv::EngineError&) {
    // Raised outside any statement; ends the run by design.
  }
  folder.CheckNothingOutside();
  return 0;
}
