// TMemo is a plain multi-line text box with a vertical scroll bar (long
// lines wrap at its width) whose text is 8-bit and whose lines are joined
// by CR LF. Text loaded from a file ends every line, the last one too,
// with CR LF; saving writes every line followed by CR LF, so a loaded file
// is saved back byte for byte.
#pragma once

#include <string>
#include <vector>

#include <QPlainTextEdit>

namespace qv {

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The text, line breaks as CR LF.
  std::string Text() const;
  // Shows `text`; CR LF, a lone LF and a lone CR each break a line.
  void SetText(const std::string& text);

  // The lines of the text: a final CR LF ends the last line and starts no
  // new one, so an empty text has no lines.
  std::vector<std::string> Lines() const;

  // Replaces the text with the file's lines (ended by LF or CR LF), each
  // followed by CR LF. Raises InOutError naming the file when it cannot be
  // read; the text is then unchanged.
  void LoadFromFile(const std::string& path);
  // The text LoadFromFile would give for the file; raises as it does.
  static std::string FileText(const std::string& path);
  // Writes every line followed by CR LF, replacing the file through a
  // scratch file put on disk first, so that a failure keeps the old file
  // whole. Raises InOutError naming the file when it cannot be written.
  void SaveToFile(const std::string& path) const;

 protected:
  // A paste or drop of data in no format inserts nothing. Qt's own insert
  // reads the first format unchecked, and such data is what the clipboard
  // holds after Ctrl+C in a message box.
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace qv
