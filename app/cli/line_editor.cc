#include "app/cli/line_editor.h"

#include "app/cli/interrupts.h"
#include "platform/cancel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <type_traits>

namespace qv::app {
namespace {

constexpr int kHistorySize = 1000;

// libedit is loaded when a shell starts, not with the program: only the
// shell edits lines, and loading it with the three libraries it needs
// would cost every run of a script about 0.4 ms. Every function of it the
// shell calls is in this table and called through it.
struct Libedit {
  EditLine* (*el_init)(const char*, FILE*, FILE*, FILE*);
  void (*el_end)(EditLine*);
  int (*el_set)(EditLine*, int, ...);
  int (*el_wset)(EditLine*, int, ...);
  int (*el_get)(EditLine*, int, ...);
  const LineInfo* (*el_line)(EditLine*);
  void (*el_deletestr)(EditLine*, int);
  int (*el_insertstr)(EditLine*, const char*);
  const char* (*el_gets)(EditLine*, int*);
  void (*el_reset)(EditLine*);
  int (*el_source)(EditLine*, const char*);
  History* (*history_init)();
  void (*history_end)(History*);
  int (*history)(History*, HistEvent*, int, ...);
};

constexpr const char* kLibeditName = "libedit.so.2";

// The library, loaded once; raises std::runtime_error saying why it
// cannot be.
const Libedit& LoadLibedit() {
  static const Libedit lib = [] {
    void* const handle = ::dlopen(kLibeditName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      throw std::runtime_error(std::string("cannot load the line editor: ") +
                               (why ? why : kLibeditName));
    }
    Libedit loaded{};
    const auto find = [handle](auto& function, const char* name) {
      void* const symbol = ::dlsym(handle, name);
      if (!symbol)
        throw std::runtime_error(std::string("cannot load the line editor: ") +
                                 kLibeditName + " has no " + name);
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    find(loaded.el_init, "el_init");
    find(loaded.el_end, "el_end");
    find(loaded.el_set, "el_set");
    find(loaded.el_wset, "el_wset");
    find(loaded.el_get, "el_get");
    find(loaded.el_line, "el_line");
    find(loaded.el_deletestr, "el_deletestr");
    find(loaded.el_insertstr, "el_insertstr");
    find(loaded.el_gets, "el_gets");
    find(loaded.el_reset, "el_reset");
    find(loaded.el_source, "el_source");
    find(loaded.history_init, "history_init");
    find(loaded.history_end, "history_end");
    find(loaded.history, "history");
    return loaded;
  }();
  return lib;
}

// Makes every missing folder of `path` (up to its last "/"), for the
// user's eyes only.
void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0700);
}

class LineEditor : public LineSource {
 public:
  LineEditor(std::FILE* in, std::FILE* out, const std::string& history_file)
      : lib_(LoadLibedit()),
        history_file_(history_file),
        out_(out),
        in_fd_(::fileno(in)) {
    editor_ = lib_.el_init("quorvane", in, out, out);
    history_ = lib_.history_init();
    HistEvent event;
    lib_.history(history_, &event, H_SETSIZE, kHistorySize);
    lib_.history(history_, &event, H_SETUNIQUE, 1);
    if (!history_file_.empty())
      lib_.history(history_, &event, H_LOAD, history_file_.c_str());
    lib_.el_set(editor_, EL_EDITOR, "emacs");
    lib_.el_set(editor_, EL_HIST, lib_.history, history_);
    // The editor puts the terminal back in order around a signal and then
    // hands it on to the runner's handler.
    lib_.el_set(editor_, EL_SIGNAL, 1);
    lib_.el_set(editor_, EL_CLIENTDATA, this);
    lib_.el_set(editor_, EL_PROMPT, &LineEditor::Prompt);
    lib_.el_set(editor_, EL_GETCFN, &LineEditor::ReadChar);
    // Through the wide form, which keeps the two names as given: the narrow
    // one makes copies of them that the editor never frees.
    lib_.el_wset(editor_, EL_ADDFN, L"quorvane-complete",
                 L"Complete a keyword, table or field name", &LineEditor::CompleteKey);
    lib_.el_set(editor_, EL_BIND, "^I", "quorvane-complete", nullptr);
    // The user's own key bindings (~/.editrc), as other programs honour them.
    lib_.el_source(editor_, nullptr);
  }
  ~LineEditor() override {
    lib_.el_end(editor_);
    lib_.history_end(history_);
  }

  std::optional<std::string> ReadLine(const std::string& prompt,
                                      bool& interrupted) override {
    prompt_ = prompt;
    interrupted = false;
    int count = 0;
    errno = 0;
    const char* line;
    ClearCancel();
    {
      const InterruptHandler waiting(/*restart=*/false);
      // Ctrl+C is held back while the editor works and let through only
      // while it waits for a key (ReadChar), so that it always ends the
      // wait: one that came between two reads would otherwise be noted and
      // then go unanswered until the next key.
      sigset_t interrupt, before;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, SIGINT);
      ::sigprocmask(SIG_BLOCK, &interrupt, &before);
      waiting_mask_ = before;
      sigdelset(&waiting_mask_, SIGINT);
      line = lib_.el_gets(editor_, &count);
      const int read_errno = errno;
      ::sigprocmask(SIG_SETMASK, &before, nullptr);
      errno = read_errno;
    }
    if (!line) {
      // Ctrl+C at the prompt makes el_gets fail with EINTR; during a
      // history search (Ctrl+R) the search meets the failed read as the
      // end of the input and el_gets reports that instead. The handler's
      // request tells the two apart from a real Ctrl+D.
      if ((count < 0 && errno == EINTR) || CancelRequested()) {
        // Ctrl+C: the line typed so far is dropped.
        ClearCancel();
        interrupted = true;
        lib_.el_reset(editor_);
        return std::string();
      }
      return std::nullopt;
    }
    std::string text(line, static_cast<size_t>(count));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  void AddHistory(const std::string& entry) override {
    HistEvent event;
    lib_.history(history_, &event, H_ENTER, entry.c_str());
    if (history_file_.empty()) return;
    MakeFolders(history_file_);
    // Written through a descriptor that is the file itself: a symbolic
    // link or anything but a regular file at the name is left alone, so
    // the history never lands in a file the link points to.
    const int fd =
        ::open(history_file_.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, 0600) != 0) {
      ::close(fd);
      return;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
      ::close(fd);
      return;
    }
    lib_.history(history_, &event, H_SAVE_FP, file);
    std::fclose(file);
  }

  void KeepRun(const RunRecord& run) override {
    if (history_file_.empty()) return;
    AppendRun(history_file_.substr(0, history_file_.rfind('/') + 1) + "runs", run);
  }

 private:
  void SetCompleter(Completer completer) override { completer_ = std::move(completer); }

  static unsigned char CompleteKey(EditLine* editor, int) {
    void* data = nullptr;
    LoadLibedit().el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data)->Complete(editor);
  }

  unsigned char Complete(EditLine* editor) {
    if (!completer_) return CC_ERROR;
    const LineInfo* info = lib_.el_line(editor);
    const std::string line(info->buffer,
                           static_cast<size_t>(info->lastchar - info->buffer));
    const size_t cursor = static_cast<size_t>(info->cursor - info->buffer);
    const Completions found = completer_(line, cursor);
    if (found.words.empty() || found.begin > cursor) return CC_ERROR;
    const std::string typed = line.substr(found.begin, cursor - found.begin);
    // What every word begins with, a-z case ignored, as the first spells it.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    size_t common = found.words[0].size();
    for (const std::string& word : found.words) {
      size_t k = 0;
      while (k < common && k < word.size() && upper(word[k]) == upper(found.words[0][k]))
        ++k;
      common = k;
    }
    std::string put;
    if (found.words.size() == 1)
      put = found.words[0] + " ";
    else if (common > typed.size())
      put = found.words[0].substr(0, common);
    if (put.empty()) {
      std::string list = "\n";
      for (const std::string& word : found.words) list += word + "  ";
      list.back() = '\n';
      std::fputs(list.c_str(), out_);
      return CC_REDISPLAY;
    }
    // The editor counts characters, not bytes.
    lib_.el_deletestr(editor, Characters(typed));
    if (lib_.el_insertstr(editor, put.c_str()) != 0) return CC_ERROR;
    return CC_REFRESH;
  }

  static int Characters(const std::string& text) {
    std::mbstate_t state{};
    int count = 0;
    for (size_t at = 0; at < text.size(); ++count) {
      const size_t length = std::mbrlen(text.data() + at, text.size() - at, &state);
      at += length == 0 || length > text.size() - at ? 1 : length;
    }
    return count;
  }

  // The editor's read of one character: waits for the terminal with
  // Ctrl+C let through, and ends the read as interrupted when a Ctrl+C has
  // come, before or during the wait. Bytes become characters as the
  // locale reads them; a byte that is none is taken as it is.
  static int ReadChar(EditLine* editor, wchar_t* out) {
    void* data = nullptr;
    LoadLibedit().el_get(editor, EL_CLIENTDATA, &data);
    auto* self = static_cast<LineEditor*>(data);
    std::mbstate_t state{};
    for (;;) {
      if (CancelRequested()) {
        errno = EINTR;
        return -1;
      }
      pollfd ready = {self->in_fd_, POLLIN, 0};
      if (::ppoll(&ready, 1, nullptr, &self->waiting_mask_) < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      char byte;
      const ssize_t got = ::read(self->in_fd_, &byte, 1);
      if (got == 0) return 0;
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return -1;
      }
      wchar_t character;
      const size_t length = std::mbrtowc(&character, &byte, 1, &state);
      if (length == static_cast<size_t>(-2)) continue;
      if (length == static_cast<size_t>(-1)) {
        character = static_cast<unsigned char>(byte);
      } else if (length == 0) {
        character = 0;
      }
      *out = character;
      return 1;
    }
  }

  static const char* Prompt(EditLine* editor) {
    void* data = nullptr;
    LoadLibedit().el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data)->prompt_.c_str();
  }

  const Libedit& lib_;
  std::string history_file_;
  std::FILE* out_;
  int in_fd_;
  sigset_t waiting_mask_{};
  Completer completer_;
  std::string prompt_;
  EditLine* editor_ = nullptr;
  History* history_ = nullptr;
};

}  // namespace

std::unique_ptr<LineSource> MakeLineEditor(std::FILE* in, std::FILE* out,
                                           const std::string& history_file) {
  return std::make_unique<LineEditor>(in, out, history_file);
}

std::string HistoryFile() {
  const std::string folder = StateFolder();
  return folder.empty() ? folder : folder + "history";
}

}  // namespace qv::app
