#include "app/cli/script_input.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace qv::app {
namespace {

// Everything up to the end of `file`; false, with errno set, on a read
// error (such as reading a folder, which opens on Linux and fails only
// at the first read) and when the text does not fit in memory (a source
// without end, such as /dev/zero).
bool ReadToEnd(std::FILE* file, std::string& text) {
  char buf[1 << 16];
  size_t got;
  try {
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, got);
  } catch (const std::bad_alloc&) {
    text.clear();
    text.shrink_to_fit();
    errno = ENOMEM;
    return false;
  }
  return !std::ferror(file);
}

}  // namespace

std::string LinesAsLoaded(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 32 + 2);
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string::npos) {
      text.append(bytes, i, std::string::npos);
      text += "\r\n";
      break;
    }
    text.append(bytes, i, end - i);
    text += "\r\n";
    i = end + 1;
    if (bytes[end] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return text;
}

std::string ReadScriptFile(const std::string& path) {
  auto fail = [&path](int error) {
    return ScriptError("cannot read script file " + path + ": " + std::strerror(error));
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw fail(errno);
  std::string text;
  if (!ReadToEnd(file.get(), text)) throw fail(errno);
  return LinesAsLoaded(text);
}

std::string ReadScript(const RunOptions& options, std::FILE* in) {
  switch (options.source) {
    case ScriptSource::kFile:
      return ReadScriptFile(options.script_file);
    case ScriptSource::kText:
      return options.script_text;
    case ScriptSource::kStdin:
      break;
  }
  std::string text;
  if (!ReadToEnd(in, text))
    throw ScriptError(std::string("cannot read the script from standard input: ") +
                      std::strerror(errno));
  return LinesAsLoaded(text);
}

}  // namespace qv::app
