// Tool tips that show their text as it stands. Qt takes a tool tip whose
// first line looks like a tag ("a <b AND c > 2") for rich text and drops
// what it takes for markup; texts that quote a user's SQL go through here.
#pragma once

#include <QString>

namespace qv::app {

// `text` itself when Qt would show it as plain text; otherwise the same
// text escaped in a paragraph that keeps its line breaks.
QString PlainToolTip(const QString& text);

}  // namespace qv::app
