/*
 * Pure functions that put the status texts together from plain values; they keep no state and
 * touch no widget.
 */
#include "app/workbench/status_line.h"

#include <QStringList>

#include "platform/qt/latin1.h"

namespace qv::app {
namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// Only 1 takes the singular, so 0 gives "0 records".
QString Count(int n, const char* one, const char* many) {
  return QString("%1 %2").arg(n).arg(n == 1 ? one : many);
}

}  // namespace

// Parts that have nothing to tell are left out together with their dot. For 4 records, 12 ms, 2
// added and the table people.xml this gives "4 records · 12 ms · 2 added · changed people.xml".
QString RunStatus(const RunFacts& facts) {
  QString text = facts.full_sql ? "Full SQL" + kDot : QString();
  text +=
      facts.has_result ? Count(facts.records, "record", "records") : QString("No result");
  text += kDot + QString("%1 ms").arg(facts.milliseconds);
  QStringList counts;
  if (facts.added) counts << QString("%1 added").arg(facts.added);
  if (facts.removed) counts << QString("%1 removed").arg(facts.removed);
  if (facts.changed) counts << QString("%1 changed").arg(facts.changed);
  if (!counts.isEmpty()) text += kDot + counts.join(", ");
  if (!facts.changed_table.empty())
    text += kDot + "changed " + ToQString(facts.changed_table);
  if (facts.undo_available) text += kDot + "Undo available";
  if (!facts.error.empty()) {
    text += kDot;
    if (facts.failed_statement > 0)
      text += QString("statement %1 failed: ").arg(facts.failed_statement);
    else
      text += "failed: ";
    text += ToQString(facts.error);
  }
  if (facts.notes > 0) text += kDot + Count(facts.notes, "note", "notes");
  return text;
}

QString SaveStatus(int saved, int tabs, const std::string& failed_file) {
  if (failed_file.empty()) return "Saved " + Count(saved, "tab", "tabs") + " to sql/";
  // The file name is filled in last, so a "%1" within it is not taken for a place to fill.
  return QString("Saved %1 of %2: %3 could not be written")
      .arg(saved)
      .arg(Count(tabs, "tab", "tabs"))
      .arg(ToQString(failed_file));
}

QString UndoStatus(const std::string& table, bool still_undoable) {
  // An undo state that is still there means the undo did not happen.
  if (still_undoable || table.empty()) return "Nothing was undone";
  return "Undo put back " + ToQString(table);
}

}  // namespace qv::app
