// What the window checks and maps in a query memo's text before it hands
// the text on: characters an 8-bit query file or script cannot hold, and
// the way from byte offsets in the memo's 8-bit text (line breaks as CR LF)
// to places in the memo (line breaks one character each) and back.
#pragma once

#include <QString>
#include <optional>
#include <string>

class QPlainTextEdit;

namespace qv::app {

// The first character of a text beyond the 256 an 8-bit file can hold.
struct Unstorable {
  char32_t code = 0;
  int line = 0;      // counted from 1
  int position = 0;  // in the text, in UTF-16 units
  int length = 0;    // 1, or 2 for a character beyond the basic plane
};

// The first character of `text` above U+00FF, if any.
std::optional<Unstorable> FindUnstorable(const QString& text);

// "Line 3 holds “€” (U+20AC), which an 8-bit query file cannot hold."
QString UnstorableText(const Unstorable& found, const QString& what_cannot);

// The place in `memo` of byte `offset` of its 8-bit text (CR LF breaks),
// when the text starts at place `start`: each CR LF counts one place.
int PlaceOfByte(const std::string& text, size_t offset, int start = 0);

// The byte offset in the memo's 8-bit text of place `place`.
size_t ByteOfPlace(const QPlainTextEdit& memo, int place);

}  // namespace qv::app
