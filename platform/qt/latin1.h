// The window's edge between 8-bit text and Qt strings: every byte is one
// Latin-1 character, both ways. A character Qt holds beyond Latin-1 (typed
// or pasted by the user) becomes "?".
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace qv {

inline QString ToQString(std::string_view text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

inline std::string FromQString(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace qv
