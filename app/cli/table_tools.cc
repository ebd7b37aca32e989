/*
 * Runs one command on table files given by path and turns its result into messages and an exit
 * status. RunTableTool picks the handler from options.tool. Merging and comparing are left to the
 * engine, whose outcome or callbacks are worded here, while an export goes through a Session built
 * for the file's own folder. The handlers index options.tool_files directly, so the number of
 * files must have been checked before the call.
 */
#include "app/cli/table_tools.h"

#include <exception>
#include <string>

#include "app/cli/git_setup.h"
#include "app/cli/session.h"
#include "app/cli/table_export.h"
#include "engine/table_diff.h"
#include "engine/table_merge.h"

namespace qv::app {
namespace {

// Needs three files. The second is passed twice, as our side and as the last argument, because git
// takes the merged result from the file of our side.
int Merge(const RunOptions& options, const TerminalText& text, std::ostream& err) {
  const std::vector<std::string>& files = options.tool_files;
  // Messages use tool_path when it is given, since git hands a merge driver temporary files whose
  // names tell the user nothing.
  const std::string name = options.tool_path.empty() ? files[1] : options.tool_path;
  MergeOutcome outcome;
  try {
    outcome = MergeTables(files[0], files[1], files[2], files[1]);
  } catch (const std::exception& e) {
    err << kProgram << "cannot merge " << name << ": " << text.Out(e.what()) << '\n';
    return kExitFailure;
  }
  // These are notices only: the status comes from outcome.Clean() at the end, whatever was
  // printed.
  for (const MergeOutcome::Renumbered& r : outcome.renumbered)
    err << kProgram << name << ": their record " << text.Out(r.old_id) << " is now "
        << r.new_id << " (both sides added id " << text.Out(r.old_id) << ")\n";
  if (outcome.fields_conflict)
    err << kProgram << name
        << ": the two sides have other fields; ours is kept, marked in the file\n";
  if (outcome.old_markers)
    err << kProgram << name
        << ": a side still holds the markers of an unresolved conflict; resolve them "
           "first\n";
  if (outcome.conflicts > 0)
    err << kProgram << name << ": " << outcome.conflicts
        << (outcome.conflicts == 1 ? " record" : " records")
        << " in conflict, both versions kept between markers in the file\n";
  return outcome.Clean() ? kExitOk : kExitRunError;
}

// Names a, b with types x, y give "a,b (x,y)"; the index test leaves out the comma before the
// first item.
std::string Fields(const TableShape& shape) {
  if (!shape.has_header) return "(no table)";
  std::string text;
  for (size_t i = 0; i < shape.names.size(); ++i) text += (i ? "," : "") + shape.names[i];
  text += " (";
  for (size_t i = 0; i < shape.types.size(); ++i) text += (i ? "," : "") + shape.types[i];
  return text + ")";
}

int Diff(const RunOptions& options, const TerminalText& text, std::ostream& out,
         std::ostream& err) {
  // git hands a diff driver: path, old file, its hash and mode, new file,
  // its hash and mode.
  const std::vector<std::string>& files = options.tool_files;
  // Seven arguments mean git is calling: the old file is then at 1 and the new one at 4, while 0
  // is only the path to show.
  const bool driver = files.size() == 7;
  const std::string old_file = driver ? files[1] : files[0];
  const std::string new_file = driver ? files[4] : files[1];
  const std::string arrow = text.utf8 ? " \u2192 " : " -> ";
  bool differ = false;
  try {
    bool named = false;
    // Both callbacks call this before they print, so the two file lines come once, ahead of the
    // first difference, and equal tables print nothing.
    auto name_files = [&] {
      if (named) return;
      named = true;
      out << "--- " << (driver ? "a/" + files[0] : old_file) << '\n'
          << "+++ " << (driver ? "b/" + files[0] : new_file) << '\n';
    };
    differ = DiffTables(
        old_file, new_file,
        [&](const TableDiff& diff) {
          if (!diff.fields_changed) return;
          name_files();
          out << "fields: " << text.Out(Fields(diff.old_shape)) << arrow
              << text.Out(Fields(diff.new_shape)) << '\n';
        },
        [&](const RecordChange& change) {
          name_files();
          const char* sign = change.kind == RecordChange::Kind::kAdded     ? "+ "
                             : change.kind == RecordChange::Kind::kRemoved ? "- "
                                                                           : "~ ";
          out << sign << (change.by_place ? "record " : "id ") << text.Out(change.id)
              << '\n';
          for (const FieldChange& field : change.fields) {
            out << "    " << text.Out(field.field) << ": ";
            // Only a changed record has two values to show; an added one shows its new value, a
            // removed one its old.
            if (change.kind == RecordChange::Kind::kChanged)
              out << text.Out(field.old_value) << arrow << text.Out(field.new_value);
            else
              out << text.Out(change.kind == RecordChange::Kind::kAdded
                                  ? field.new_value
                                  : field.old_value);
            out << '\n';
          }
        });
  } catch (const std::exception& e) {
    // Differences may already have been printed, so they are flushed ahead of the error message.
    out.flush();
    err << kProgram << "cannot compare " << old_file << " with " << new_file << ": "
        << text.Out(e.what()) << '\n';
    return kExitFailure;
  }
  out.flush();
  // Tested after the flush, as buffered output may fail only then; a failed write outranks the
  // result of the comparison.
  if (!out) {
    err << kProgram << "cannot write the difference\n";
    return kExitFailure;
  }
  return differ && !driver ? kExitRunError : kExitOk;
}

int ExportFile(const RunOptions& options, const TerminalText& text, std::ostream& out,
               std::ostream& err) {
  const std::string& path = options.tool_files[0];
  const size_t slash = path.rfind('/');
  RunOptions file_options = options;
  // The slash stays with the folder because the export joins folder and file name as they are:
  // "a/b/t.xml" gives "a/b/" and "t.xml", and a bare "t.xml" gives "./".
  file_options.database = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  Session session(file_options, text, out, err);
  return ExportTableFile(session, path.substr(slash == std::string::npos ? 0 : slash + 1),
                         out);
}

}  // namespace

int RunTableTool(const RunOptions& options, const TerminalText& text, std::ostream& out,
                 std::ostream& err) {
  switch (options.tool) {
    case TableTool::kMerge:
      return Merge(options, text, err);
    case TableTool::kDiff:
      return Diff(options, text, out, err);
    case TableTool::kExportFile:
      return ExportFile(options, text, out, err);
    case TableTool::kGitSetup: {
      // A folder given as an argument wins over the database option, and the current folder is the
      // last resort.
      std::string folder = !options.tool_files.empty() ? options.tool_files[0]
                           : options.database_given    ? options.database
                                                       : ".";
      return GitSetup(folder, RunningProgram(), out, err);
    }
    default:
      return kExitFailure;
  }
}

}  // namespace qv::app
