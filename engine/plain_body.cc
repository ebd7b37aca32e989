#include "engine/plain_body.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "engine/table_layout.h"
#include "platform/byte_words.h"

namespace qv {

namespace {

constexpr std::string_view kRecordEnd = kRecordEndLineEnded;
// Looking at a "<" takes the bytes after it: while more bytes may follow
// the view, its last ones wait for the next look.
constexpr size_t kAfter = 8;

enum class Mark : uint8_t { kNothing, kClosing, kNotPlain };

// The byte at `i` of `bytes`, one the fast search picked out, or any byte
// of the slow one.
Mark Look(std::string_view bytes, size_t i) {
  const char c = bytes[i];
  if (c == '\n') {
    // An LF without its CR; at the first byte, the LF of the line before.
    return i == 0 || bytes[i - 1] != '\r' ? Mark::kNotPlain : Mark::kNothing;
  }
  if (c != '<') return Mark::kNothing;
  const char* const end = bytes.data() + bytes.size();
  const uint64_t word = UpperWord(WordAt(bytes.data() + i + 1, end));
  constexpr std::string_view kTable = kHeaderMark.substr(1);
  constexpr std::string_view kEndTable = kClosingMark.substr(1);
  if ((word & FirstBytes(int(kTable.size()))) == PackWord(kTable)) return Mark::kNotPlain;
  if ((word & FirstBytes(int(kEndTable.size()))) != PackWord(kEndTable))
    return Mark::kNothing;
  // The closing line, when it begins with it and follows a record end line
  // (or nothing).
  if (i == 0) return Mark::kClosing;
  if (i >= kRecordEnd.size() &&
      bytes.substr(i - kRecordEnd.size(), kRecordEnd.size()) == kRecordEnd)
    return Mark::kClosing;
  return Mark::kNotPlain;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The search of FirstMark below, thirty-two positions at a time, for
// processors that have AVX2 (most do): from `i` on, while a whole word of
// them and the two bytes after it lie in `bytes` and before `last`. Returns
// where it stopped, with `mark` and `at` set when it found a byte that
// matters.
__attribute__((target("avx2"))) size_t WideSearch(std::string_view bytes, size_t i,
                                                  size_t last, Mark& mark, size_t& at) {
  const __m256i lt = _mm256_set1_epi8('<'), slash = _mm256_set1_epi8('/');
  const __m256i t = _mm256_set1_epi8('t'), case_bit = _mm256_set1_epi8(0x20);
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  const char* const p = bytes.data();
  for (; i + 32 <= last && i + 34 <= bytes.size(); i += 32) {
    // (Loaded here, not by a helper: a helper would not share the target.)
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 2));
    const __m256i before =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
    const __m256i t1 = _mm256_cmpeq_epi8(_mm256_or_si256(b1, case_bit), t);
    const __m256i t2 = _mm256_cmpeq_epi8(_mm256_or_si256(b2, case_bit), t);
    const __m256i tag = _mm256_and_si256(
        _mm256_cmpeq_epi8(b0, lt),
        _mm256_or_si256(t1, _mm256_and_si256(_mm256_cmpeq_epi8(b1, slash), t2)));
    const __m256i bare =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(b0, lf));
    for (uint32_t marks = uint32_t(_mm256_movemask_epi8(_mm256_or_si256(tag, bare)));
         marks; marks &= marks - 1) {
      const size_t k = i + size_t(__builtin_ctz(marks));
      const Mark found = Look(bytes, k);
      if (found != Mark::kNothing) {
        mark = found;
        at = k;
        return i;
      }
    }
  }
  return i;
}

bool HasWideSearch() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The first byte of [0, last) that matters, and what it is; `last` when
// there is none.
Mark FirstMark(std::string_view bytes, size_t last, size_t& at) {
  size_t i = 0;
  if (last > 0) {
    // The first byte has no byte before it in the view.
    const Mark mark = Look(bytes, 0);
    if (mark != Mark::kNothing) {
      at = 0;
      return mark;
    }
    i = 1;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (i > 0 && HasWideSearch()) {
    Mark mark = Mark::kNothing;
    i = WideSearch(bytes, i, last, mark, at);
    if (mark != Mark::kNothing) return mark;
  }
#endif
#if defined(__SSE2__)
  // Sixteen positions at a time: a "<" before "t" or "/t" (either case),
  // or an LF after anything but CR. In record blocks neither occurs, so
  // the search seldom leaves this loop.
  const __m128i lt = _mm_set1_epi8('<'), slash = _mm_set1_epi8('/');
  const __m128i t = _mm_set1_epi8('t'), case_bit = _mm_set1_epi8(0x20);
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const char* const p = bytes.data();
  auto load = [p](size_t k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
  };
  for (; i + 16 <= last && i + 18 <= bytes.size(); i += 16) {
    const __m128i b0 = load(i), b1 = load(i + 1), b2 = load(i + 2), before = load(i - 1);
    const __m128i t1 = _mm_cmpeq_epi8(_mm_or_si128(b1, case_bit), t);
    const __m128i t2 = _mm_cmpeq_epi8(_mm_or_si128(b2, case_bit), t);
    const __m128i tag =
        _mm_and_si128(_mm_cmpeq_epi8(b0, lt),
                      _mm_or_si128(t1, _mm_and_si128(_mm_cmpeq_epi8(b1, slash), t2)));
    const __m128i bare =
        _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(b0, lf));
    for (unsigned marks = unsigned(_mm_movemask_epi8(_mm_or_si128(tag, bare))); marks;
         marks &= marks - 1) {
      const size_t k = i + size_t(__builtin_ctz(marks));
      const Mark mark = Look(bytes, k);
      if (mark != Mark::kNothing) {
        at = k;
        return mark;
      }
    }
  }
#endif
  for (; i < last; ++i) {
    const Mark mark = Look(bytes, i);
    if (mark != Mark::kNothing) {
      at = i;
      return mark;
    }
  }
  at = last;
  return Mark::kNothing;
}

// The end of the last record end line that ends at or before `limit`;
// 0 when there is none.
size_t LastRecordEnd(std::string_view bytes, size_t limit) {
  for (size_t end = limit; end >= kRecordEnd.size();) {
    const size_t lf = bytes.substr(0, end).rfind('\n');
    if (lf == std::string_view::npos) return 0;
    if (lf + 1 >= kRecordEnd.size() &&
        bytes.substr(lf + 1 - kRecordEnd.size(), kRecordEnd.size()) == kRecordEnd)
      return lf + 1;
    end = lf;
  }
  return 0;
}

}  // namespace

PlainBody ScanPlainBody(std::string_view bytes, bool whole) {
  const size_t last =
      whole ? bytes.size() : (bytes.size() > kAfter ? bytes.size() - kAfter : 0);
  size_t at = 0;
  const Mark mark = FirstMark(bytes, last, at);
  PlainBody body;
  if (mark == Mark::kClosing) {
    body.verdict = PlainBody::kClosing;
    body.length = at;
    return body;
  }
  // Whole lines before the line of `at`, up to a record end line.
  body.length = LastRecordEnd(bytes, at);
  body.verdict = mark == Mark::kNothing && !whole ? PlainBody::kMore : PlainBody::kStop;
  return body;
}

}  // namespace qv
