// Completion in the query memos, from the tables of the folder in the
// folder box (the folder the next run reads).
#include <QLineEdit>

#include "app/workbench/form1.h"
#include "app/workbench/memo_completer.h"
#include "platform/qt/latin1.h"

namespace qv::app {

void TForm1::AttachCompleter(TMemo* memo) {
  new MemoCompleter(memo, [this](const std::string& text, size_t cursor) {
    return FolderCompletions(FromQString(Edit1->text()), text, cursor);
  });
}

}  // namespace qv::app
