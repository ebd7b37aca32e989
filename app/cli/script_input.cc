#include "app/cli/script_input.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "app/cli/input_file.h"
#include "platform/cancel.h"

namespace qv::app {
namespace {

// Everything up to the end of `file`, at most `limit` bytes; false, with
// errno set, on a read error and when the text does not fit in memory,
// and false with `too_long` past the limit (a source without end, such as
// /dev/zero, ends there).
bool ReadToEnd(std::FILE* file, size_t limit, std::string& text, bool& too_long) {
  char buf[1 << 16];
  size_t got;
  too_long = false;
  try {
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0) {
      CheckCancel();
      if (got > limit - text.size()) {
        too_long = true;
        text.clear();
        return false;
      }
      text.append(buf, got);
      // A terminal's Ctrl+D is one end of input: reading on would wait
      // for a second one.
      if (std::feof(file)) break;
    }
  } catch (const std::bad_alloc&) {
    text.clear();
    text.shrink_to_fit();
    errno = ENOMEM;
    return false;
  }
  return !std::ferror(file);
}

// What a message adds to a script past the limit.
std::string LimitWords(size_t limit) {
  return "it holds more than " + MiBText(limit) +
         ", the limit of a script (--max-input MIB raises it)";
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

std::string ReadScriptFile(const std::string& path, size_t limit) {
  std::string text;
  try {
    text = ReadRegularFile(path, limit);
  } catch (const InputError& e) {
    throw ScriptError("cannot read script file " + path + ": " +
                      (e.too_long ? LimitWords(limit) : e.what()));
  }
  return LinesAsLoaded(text);
}

std::string ReadScript(const RunOptions& options, std::FILE* in) {
  switch (options.source) {
    case ScriptSource::kFile:
      return ReadScriptFile(options.script_file, options.max_input);
    case ScriptSource::kText:
      return options.script_text;
    case ScriptSource::kStdin:
      break;
  }
  std::string text;
  bool too_long = false;
  if (!ReadToEnd(in, options.max_input, text, too_long))
    throw ScriptError(std::string("cannot read the script from standard input: ") +
                      (too_long ? LimitWords(options.max_input) : std::strerror(errno)));
  return LinesAsLoaded(text);
}

}  // namespace qv::app
