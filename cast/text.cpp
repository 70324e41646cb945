#include "text.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace seawater::cast {

std::string printable(std::string_view field, std::size_t limit) {
  std::string out;
  std::size_t shown = 0;
  for (const char ch : field) {
    // The limit counts input bytes, not output characters, and the dots appear only when a further
    // byte exists: with limit 3, "abc" stays whole and "abcd" gives "abc...".
    if (shown == limit) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    } else {
      out += ch;
    }
    ++shown;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

#ifdef __SSE2__
namespace {

// Bit i set where chunk[i] (of 16) is not a blank.
inline unsigned not_blank(const char *chunk) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chunk));
  const __m128i blank = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8('\t'))),
      _mm_cmpeq_epi8(c, _mm_set1_epi8('\r')));
  return ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
}

}  // namespace

void split_blank(std::string_view line, std::vector<std::string_view> &out) {
  out.clear();
  const char *const data = line.data();
  const std::size_t n = line.size();
  // Sixteen bytes at a time: a token starts or ends where a byte's being a
  // blank differs from the byte's before it (a blank before the line). The
  // last piece is the line's last sixteen bytes, those already seen shifted
  // out (or, in a shorter line, a copy padded with blanks).
  bool inside = false;
  std::size_t start = 0;
  for (std::size_t at = 0; at < n; at += 16) {
    unsigned solid = 0;
    if (n - at >= 16) {
      solid = not_blank(data + at);
    } else if (n >= 16) {
      solid = not_blank(data + n - 16) >> (16 - (n - at));
    } else {
      char tail[16];
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, data, n);
      solid = not_blank(tail);
    }
    unsigned edges = (solid ^ ((solid << 1) | (inside ? 1u : 0u))) & 0xFFFFu;
    for (; edges != 0; edges &= edges - 1) {
      const std::size_t i = at + static_cast<unsigned>(__builtin_ctz(edges));
      if (!inside)
        start = i;
      else
        out.emplace_back(data + start, i - start);
      inside = !inside;
    }
  }
  if (inside) out.emplace_back(data + start, n - start);
}
#else
void split_blank(std::string_view line, std::vector<std::string_view> &out) {
  out.clear();
  const char *p = line.data();
  const char *const end = p + line.size();
  // Most bytes are above the space: they are tested against the blanks
  // only when they are not.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' && is_blank(c); };
  for (;;) {
    while (p < end && blank(*p)) ++p;
    if (p == end) return;
    const char *start = p;
    while (p < end && !blank(*p)) ++p;
    out.emplace_back(start, static_cast<std::size_t>(p - start));
  }
}
#endif

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when there is none.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) lo = 0xa0;  // no overlong forms
    if (c == 0xed) hi = 0x9f;  // no surrogates
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its later bytes are read.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
  return n;
}

}  // namespace

std::string to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequence_length(text, i);
    if (n > 0) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    // A byte that starts no valid sequence is taken as Latin-1 and becomes two bytes: 0xe9 gives
    // 0xc3 0xa9. Only that byte is consumed, so valid sequences after it are still recognised.
    const auto c = static_cast<unsigned char>(text[i++]);
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

std::string or_list(const std::vector<std::string_view> &items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? "" : i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace seawater::cast
