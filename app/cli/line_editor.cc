#include "app/cli/line_editor.h"

#include "app/cli/interrupts.h"
#include "platform/cancel.h"

#include <fcntl.h>
#include <histedit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::app {
namespace {

constexpr int kHistorySize = 1000;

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
      : history_file_(history_file) {
    editor_ = el_init("quorvane", in, out, out);
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistorySize);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!history_file_.empty()) history(history_, &event, H_LOAD, history_file_.c_str());
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_HIST, history, history_);
    // The editor puts the terminal back in order around a signal and then
    // hands it on to the runner's handler.
    el_set(editor_, EL_SIGNAL, 1);
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_PROMPT, &LineEditor::Prompt);
    // The user's own key bindings (~/.editrc), as other programs honour them.
    el_source(editor_, nullptr);
  }
  ~LineEditor() override {
    el_end(editor_);
    history_end(history_);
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
      line = el_gets(editor_, &count);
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
        el_reset(editor_);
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
    history(history_, &event, H_ENTER, entry.c_str());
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
    history(history_, &event, H_SAVE_FP, file);
    std::fclose(file);
  }

  void KeepRun(const RunRecord& run) override {
    if (history_file_.empty()) return;
    AppendRun(history_file_.substr(0, history_file_.rfind('/') + 1) + "runs", run);
  }

 private:
  static const char* Prompt(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data)->prompt_.c_str();
  }

  std::string history_file_;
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
