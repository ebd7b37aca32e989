/*
 * Builds the Tab callback: it joins the entry so far to the line, converts both to engine text,
 * and maps the engine's answer back to a place in the typed line.
 */
#include "app/cli/shell_completion.h"

#include "engine/completion.h"

namespace qv::app {

LineSource::Completer ShellCompleter(const Session& session, const std::string& entry) {
  return [&session, &entry](const std::string& line, size_t cursor) {
    LineSource::Completions found;
    if (cursor > line.size()) return found;
    const size_t first = line.find_first_not_of(" \t");
    if (entry.empty() && first != std::string::npos && line[first] == '.') return found;
    std::string before, after;
    try {
      // Converting the two sides of the cursor apart makes before.size() the cursor's offset in
      // engine text, whatever the conversion does to lengths.
      before =
          session.text.In((entry.empty() ? "" : entry + "\n") + line.substr(0, cursor));
      after = session.text.In(line.substr(cursor));
    } catch (const std::exception&) {
      return found;  // a character the engine's text cannot hold
    }
    const std::string script = before + after;
    const CompletionPlace place = CompletionAt(script, before.size());
    const size_t typed = session.text.Out(place.prefix).size();
    // The line is indexed in terminal bytes, so the prefix is measured after Out: cursor 10 with a
    // 3-byte prefix gives 7.
    found.begin = cursor >= typed ? cursor - typed : 0;
    for (const Completion& c : FolderCompletions(session.database, script, before.size()))
      found.words.push_back(session.text.Out(c.word));
    return found;
  };
}

}  // namespace qv::app
