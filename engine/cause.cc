/*
 * Builds the plain-text pieces of error messages. Quoted wraps a name in quotes after OneLine has
 * escaped its control bytes, and the messages about missing tables, missing fields and unknown
 * words are built around it; JoinedList supplies the field list. The functions share no state and
 * each returns a new string, so they can be called in any order.
 */
#include "engine/cause.h"

#include <cstring>

#include "engine/table_files.h"

namespace qv {

namespace {

constexpr std::size_t kFirstWordsLimit = 40;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string FirstWords(std::string_view statement_text) {
  std::string words;
  bool in_comment = false;
  bool blank = false;
  for (char c : statement_text) {
    if (in_comment) {
      if (c == '\n') in_comment = false;
      continue;
    }
    if (c == '#') {
      in_comment = true;
    } else if (IsBlank(c)) {
      // A blank is only noted here and written when the next word begins, so leading and trailing
      // blanks vanish: "  a  b " gives "a b".
      blank = !words.empty();
    } else {
      if (blank) words += ' ';
      blank = false;
      words += c;
    }
  }
  if (words.size() <= kFirstWordsLimit) return words;
  // The cut falls after the last word that fits whole; a first word longer
  // than the limit is cut inside.
  std::size_t cut = words.rfind(' ', kFirstWordsLimit);
  // The search includes index 40, so a word that ends exactly at the limit is kept; without a
  // usable space the cut is at 40, and the result is at most 44 bytes with the " ...".
  if (cut == std::string::npos || cut == 0) cut = kFirstWordsLimit;
  return words.substr(0, cut) + " ...";
}

std::string OneLine(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    // char may be signed; without the cast a byte from 0x80 up would be negative and pass for a
    // control byte below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      line += "\\x";
      // The high half comes first: byte 0x1B becomes \x1B.
      line += kHex[byte >> 4];
      line += kHex[byte & 0xF];
    } else {
      line += c;
    }
  }
  return line;
}

std::string Quoted(std::string_view name) {
  return '"' + OneLine(name) + '"';
}

std::string NoSuchTable(std::string_view name, std::string_view folder) {
  return "no table " + Quoted(name) + " in " + std::string(folder);
}

std::string NoSuchField(std::string_view table, std::string_view name,
                        const StringList& fields) {
  table = TableNameOf(table);
  std::string text = table.empty() ? std::string("the table") : std::string(table);
  text += " has no field " + Quoted(name);
  text +=
      fields.Empty() ? " (it has no fields)" : " (fields: " + JoinedList(fields) + ")";
  return text;
}

std::string AndFieldIsOfType(std::string_view field, std::string_view type) {
  // Chosen by the first letter alone: "integer" takes "an", "string" takes "a"; the empty check
  // keeps type[0] from being read when there is none.
  const bool vowel = !type.empty() && std::string_view("aeiouAEIOU").find(type[0]) !=
                                          std::string_view::npos;
  return ", and " + std::string(field) + (vowel ? " is an " : " is a ") +
         std::string(type) + " field";
}

std::string UnsyncedFolder(std::string_view table_file, int error) {
  // strerror is asked only about a nonzero error; zero reads "unknown error".
  return std::string(table_file) +
         " is changed, but its folder could not be put on disk (" +
         (error ? std::strerror(error) : "unknown error") +
         "): a power failure may still take the change back";
}

std::string UnknownStatementWord(std::string_view word) {
  // A script saved with a byte-order mark begins with its three bytes,
  // which no blank separates from the first word.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (word.starts_with(kByteOrderMark))
    return "the script begins with a byte-order mark (the bytes EF BB BF) before " +
           Quoted(word.substr(kByteOrderMark.size()));
  std::string reason = Quoted(word) +
                       " is not a statement word (the words are SELECT, INSERT, UPDATE, "
                       "DELETE, CREATE and DROP)";
  // "--" begins a comment elsewhere; the tokenizer cuts it into "-" tokens.
  if (word == "-") reason += "; comments start with \"#\"";
  return reason;
}

std::string JoinedList(const StringList& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) text += ", ";
    text += list.Get(i);
  }
  return text;
}

}  // namespace qv
