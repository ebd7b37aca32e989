/*
 * Registers the program with git as merge driver and diff tool for the tables of a database
 * folder. GitSetup checks the folder, git and the work tree before it changes anything, then adds
 * missing lines to .gitattributes and .gitignore in that folder and sets keys in the repository's
 * local configuration. Lines and values that are already in place are left alone, so a run that
 * failed partway can be repeated.
 */
#include "app/cli/git_setup.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "app/cli/session.h"
#include "engine/table_files.h"
#include "platform/child_process.h"

namespace qv::app {
namespace {

// Adds each of `lines` that `path` does not hold yet as a line of its
// own; returns the ones added, or raises a message.
std::vector<std::string> AddLines(const std::string& path,
                                  const std::vector<std::string>& lines) {
  // A file that does not exist reads as empty, and the append below creates it.
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> held;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Carriage returns and blanks at the end are taken off before comparing, so a file with \r\n
    // line ends does not get the same line again.
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    held.push_back(line);
    start = end + 1;
  }
  std::vector<std::string> added;
  std::string more;
  for (const std::string& line : lines) {
    bool there = false;
    for (const std::string& h : held) there = there || h == line;
    if (there) continue;
    more += line + "\n";
    added.push_back(line);
  }
  if (added.empty()) return added;
  // Without this, the first new line would be glued to a last line that lacks its newline: *.tmp
  // and *.bak would become *.tmp*.bak.
  if (!text.empty() && text.back() != '\n') more.insert(0, "\n");
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << more;
  // Closing writes out what is still buffered, so that a full disk shows in the test that follows.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  return added;
}

// Takes off line ends only; a path that ends in a blank keeps it.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// Inside single quotes a POSIX shell takes every character but the quote itself literally. For a
// quote the word is closed, an escaped quote added and the word reopened: it's becomes 'it'\''s'.
std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) {
    if (c == '\'')
      word += "'\\''";
    else
      word += c;
  }
  return word + "'";
}

std::string RunningProgram() {
  char buf[PATH_MAX + 1];
  // readlink writes no terminating zero, so the length comes from n. If the link cannot be read,
  // the bare name is used, to be found through PATH.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "quorvane";
}

int GitSetup(const std::string& folder, const std::string& program, std::ostream& out,
             std::ostream& err) {
  // Given a null buffer, realpath allocates the result, which must be freed once it is copied.
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) {
    err << kProgram << "cannot find the folder " << folder << '\n';
    return kExitFailure;
  }
  std::string where(real);
  std::free(real);
  if (where.back() != '/') where += '/';

  const ProgramOutcome top =
      RunProgram({"git", "-C", where, "rev-parse", "--show-toplevel"});
  // 127 is a shell's status for a command that was not found.
  if (top.status < 0 || top.status == 127) {
    err << kProgram << "cannot run git" << (top.failure.empty() ? "" : ": " + top.failure)
        << '\n';
    return kExitFailure;
  }
  if (top.status != 0) {
    err << kProgram << where << " is not in a git work tree; run git init there first\n";
    return kExitFailure;
  }
  const std::string work_tree = Trimmed(top.out);

  // git hands these commands to a shell, so the path is quoted in case it holds blanks.
  const std::string quorvane = ShellWord(program);
  const std::vector<std::pair<std::string, std::string>> config = {
      {"merge.quorvane.name", "quorvane tables, merged record by record"},
      {"merge.quorvane.driver", quorvane + " --path %P --merge %O %A %B"},
      {"diff.quorvane.command", quorvane + " --diff --"},
      {"diff.quorvane.textconv", quorvane + " --format json --export-file --"},
  };
  int changes = 0;
  try {
    for (const std::string& line :
         AddLines(where + ".gitattributes", {kGitAttributesLine})) {
      out << "added to " << where << ".gitattributes: " << line << '\n';
      ++changes;
    }
    const std::vector<std::string> ignored = {
        "*" + std::string(kTableExtension) + std::string(kBackupExtension),
        kFolderLockName,
        std::string(kScratchPrefix) + "*" + std::string(kScratchSuffix),
    };
    for (const std::string& line : AddLines(where + ".gitignore", ignored)) {
      out << "added to " << where << ".gitignore: " << line << '\n';
      ++changes;
    }
  } catch (const std::exception& e) {
    err << kProgram << e.what() << '\n';
    return kExitFailure;
  }
  for (const auto& [key, value] : config) {
    const ProgramOutcome now =
        RunProgram({"git", "-C", work_tree, "config", "--local", "--get", key});
    // An unset key makes the query fail and another value fails the comparison; either way the key
    // is set below.
    if (now.status == 0 && Trimmed(now.out) == value) continue;
    const ProgramOutcome set =
        RunProgram({"git", "-C", work_tree, "config", "--local", key, value});
    if (set.status != 0) {
      err << kProgram << "git config " << key << " failed: " << Trimmed(set.err) << '\n';
      return kExitFailure;
    }
    out << "set with git config --local: " << key << " = " << value << '\n';
    ++changes;
  }
  if (changes == 0) out << work_tree << " is already set up for quorvane tables\n";
  return kExitOk;
}

}  // namespace qv::app
