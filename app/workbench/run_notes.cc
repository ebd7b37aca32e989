/*
 * Formats a run's notes for three displays; only the marks need positions, which PlaceOfByte maps
 * from bytes of the SQL to places in the memo.
 */
#include "app/workbench/run_notes.h"

#include <QStringList>

#include "app/workbench/script_text.h"
#include "platform/qt/latin1.h"

namespace qv::app {

QString NotesTip(const std::vector<Note>& notes) {
  QStringList lines;
  for (const Note& note : notes) lines << ToQString(note.text);
  return lines.join('\n');
}

std::string LogPaneText(const std::string& log_text, const std::vector<Note>& notes) {
  std::string text = log_text;
  for (const Note& note : notes) text += note.text + "\r\n";
  return text;
}

std::vector<NoteMark> NoteMarks(const std::vector<Note>& notes, const std::string& sql,
                                int start) {
  std::vector<NoteMark> marks;
  for (const Note& note : notes) {
    for (const TextSpan& word : note.words) {
      if (word.end <= word.begin) continue;
      // A note with several words gives one mark for each, with the note's full text. With start
      // 10, bytes 3 to 5 of "a", CR LF, "bc" become places 12 to 14.
      marks.push_back({PlaceOfByte(sql, word.begin, start),
                       PlaceOfByte(sql, word.end, start), ToQString(note.text)});
    }
  }
  return marks;
}

}  // namespace qv::app
