#include "workspace/search_text.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace workspace {

namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

unsigned char ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c; }

// How common a byte is in Markdown text, higher for more common: English
// letter frequencies, the UTF-8 bytes of CJK text, Markdown's punctuation.
// Only the order matters: the finder looks for the needle's least common
// byte, so that memchr stops at as few false starts as it can.
constexpr std::array<uint8_t, 256> make_byte_ranks() {
  std::array<uint8_t, 256> r{};
  for (int c = 0; c < 256; ++c) r[c] = 20;  // controls, rare lead bytes
  const char* letters = "etaoinsrhldcumfpgwybvkxjqz";
  for (int k = 0; letters[k]; ++k) {
    r[static_cast<unsigned char>(letters[k])] = static_cast<uint8_t>(240 - 6 * k);
    r[static_cast<unsigned char>(letters[k] - 'a' + 'A')] = static_cast<uint8_t>(150 - 3 * k);
  }
  for (int c = '0'; c <= '9'; ++c) r[c] = 90;
  for (const char* p = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"; *p; ++p) r[static_cast<unsigned char>(*p)] = 80;
  for (const char* p = ".,-*#|`"; *p; ++p) r[static_cast<unsigned char>(*p)] = 130;
  r[' '] = 255;
  r['\n'] = 200;
  r['\t'] = 60;
  r['\r'] = 60;
  for (int c = 0x80; c < 0xC0; ++c) r[c] = 200;  // continuation bytes
  for (int c = 0xE0; c < 0xF0; ++c) r[c] = 120;  // three-byte leads (CJK)
  for (int c = 0xE4; c <= 0xE9; ++c) r[c] = 190;
  for (int c = 0xC2; c < 0xE0; ++c) r[c] = 70;
  for (int c = 0xF0; c < 0xF5; ++c) r[c] = 60;
  return r;
}

constexpr std::array<uint8_t, 256> kByteRanks = make_byte_ranks();

// The first byte in [p, p + n) that is `lower` or its upper-case letter.
const char* find_either_case(const char* p, size_t n, unsigned char lower) {
  size_t i = 0;
#if defined(__SSE2__)
  // A letter's two cases differ only in bit 0x20, and no other byte gives
  // the lower-case letter when that bit is set.
  const __m128i bit = _mm_set1_epi8(0x20);
  const __m128i want = _mm_set1_epi8(static_cast<char>(lower));
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(x, bit), want));
    if (mask) return p + i + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) | 0x20) == lower) return p + i;
  return nullptr;
}

size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

namespace {

// The scalar test, from a character boundary.
bool scalar_nul_free_utf8(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the next zero or non-ASCII byte.
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      int stop = _mm_movemask_epi8(x) | _mm_movemask_epi8(_mm_cmpeq_epi8(x, zero));
      if (stop) {
        p += __builtin_ctz(static_cast<unsigned>(stop));
        break;
      }
      p += 16;
    }
    if (p == end) break;
#endif
    unsigned char c = *p;
    if (c < 0x80) {
      if (c == 0) return false;
      ++p;
      continue;
    }
    size_t left = static_cast<size_t>(end - p);
    auto cont = [&](size_t k) { return (p[k] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) {
      if (left < 2 || !cont(1)) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (left < 3 || !cont(1) || !cont(2)) return false;
      if (c == 0xE0 && p[1] < 0xA0) return false;  // overlong
      if (c == 0xED && p[1] > 0x9F) return false;  // a surrogate
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return false;
      if (c == 0xF0 && p[1] < 0x90) return false;  // overlong
      if (c == 0xF4 && p[1] > 0x8F) return false;  // past U+10FFFF
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

#if defined(__x86_64__)
// Sixteen bytes at a time by table lookups on each byte's and its
// predecessor's nibbles: every kind of error is a bit that the three
// lookups of a byte pair all set (the method of Keiser and Lemire). Checks
// the whole blocks of [d, d + n) and answers how many bytes it checked;
// a character cut off by the last block's end is left to the caller.
__attribute__((target("ssse3"))) size_t ssse3_nul_free_utf8_blocks(const unsigned char* d, size_t n, bool& ok) {
  constexpr char kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3, kSurrogate = 1 << 4,
                 kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6;
  constexpr char kTwoConts = static_cast<char>(1 << 7);
  constexpr char kCarry = kTooShort | kTooLong | kTwoConts;
  const __m128i first_high = _mm_setr_epi8(  // by the high nibble of the first byte
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts, kTwoConts,
      kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m128i first_low = _mm_setr_epi8(  // by its low nibble
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge, kLarge,
      kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge);
  constexpr char kCont8 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
  constexpr char kCont9 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
  constexpr char kContAB = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
  const __m128i second_high = _mm_setr_epi8(  // by the high nibble of the second byte
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kCont8, kCont9, kContAB,
      kContAB, kTooShort, kTooShort, kTooShort, kTooShort);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  // A lead byte this close to the block's end needs bytes of the next one.
  const __m128i incomplete_above =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                    static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  __m128i prev = zero, prev_incomplete = zero, error = zero, nul = zero;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    nul = _mm_or_si128(nul, _mm_cmpeq_epi8(input, zero));
    if (_mm_movemask_epi8(input) == 0) {
      error = _mm_or_si128(error, prev_incomplete);
      prev_incomplete = zero;
    } else {
      __m128i prev1 = _mm_alignr_epi8(input, prev, 15);
      __m128i b1h = _mm_shuffle_epi8(first_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble));
      __m128i b1l = _mm_shuffle_epi8(first_low, _mm_and_si128(prev1, nibble));
      __m128i b2h = _mm_shuffle_epi8(second_high, _mm_and_si128(_mm_srli_epi16(input, 4), nibble));
      __m128i special = _mm_and_si128(_mm_and_si128(b1h, b1l), b2h);
      // The third and fourth bytes of a character must be continuations.
      __m128i third = _mm_subs_epu8(_mm_alignr_epi8(input, prev, 14), _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
      __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(input, prev, 13), _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
      __m128i must_continue = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
      error = _mm_or_si128(error, _mm_xor_si128(must_continue, special));
      prev_incomplete = _mm_subs_epu8(input, incomplete_above);
    }
    prev = input;
  }
  ok = _mm_movemask_epi8(_mm_cmpeq_epi8(error, zero)) == 0xFFFF && _mm_movemask_epi8(nul) == 0;
  return i;
}

bool has_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
#endif

}  // namespace

bool is_nul_free_utf8(std::string_view bytes) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t from = 0;
#if defined(__x86_64__)
  if (has_ssse3()) {
    bool ok = true;
    size_t checked = ssse3_nul_free_utf8_blocks(d, bytes.size(), ok);
    if (!ok) return false;
    // Go back to the start of the last character the blocks reached into.
    from = checked;
    for (int k = 0; k < 3 && from > 0 && (d[from - 1] & 0xC0) == 0x80; ++k) --from;
    if (from > 0 && d[from - 1] >= 0xC0) --from;
  }
#endif
  return scalar_nul_free_utf8(d + from, d + bytes.size());
}

size_t count_newlines(std::string_view text) {
  const char* d = text.data();
  size_t n = text.size(), i = 0, count = 0;
#if defined(__SSE2__)
  const __m128i nl = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    count += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, nl)))));
  }
#endif
  for (; i < n; ++i) count += d[i] == '\n';
  return count;
}

LiteralFinder::LiteralFinder(std::string needle, bool ascii_caseless)
    : needle_(std::move(needle)), caseless_(ascii_caseless) {
  auto rank = [&](size_t i) {
    auto c = static_cast<unsigned char>(needle_[i]);
    // A letter looked for in both cases is met about as often as the two.
    return caseless_ && is_ascii_letter(c) ? kByteRanks[c] + kByteRanks[c & ~0x20u] / 4 : kByteRanks[c];
  };
  auto probe = [&](size_t i) {
    auto c = static_cast<unsigned char>(needle_[i]);
    return Probe{i, c, caseless_ && is_ascii_letter(c)};
  };
  size_t best = 0, second = needle_.size() > 1 ? 1 : 0;
  for (size_t i = 0; i < needle_.size(); ++i) {
    if (rank(i) < rank(best)) {
      second = best;
      best = i;
    } else if (i != best && (second == best || rank(i) < rank(second))) {
      second = i;
    }
  }
  if (needle_.empty()) return;
  rare_ = probe(best);
  second_ = probe(second);
}

bool LiteralFinder::matches_at(const char* at) const {
  if (!caseless_) return std::memcmp(at, needle_.data(), needle_.size()) == 0;
  for (size_t i = 0; i < needle_.size(); ++i)
    if (ascii_lower(static_cast<unsigned char>(at[i])) != static_cast<unsigned char>(needle_[i])) return false;
  return true;
}

size_t LiteralFinder::find(std::string_view text, size_t from) const {
  const size_t m = needle_.size();
  if (m == 0 || text.size() < m || from > text.size() - m) return std::string_view::npos;
  const char* d = text.data();
  const size_t last_start = text.size() - m;
  size_t pos = from;
  auto holds = [&](const Probe& p, size_t start) {
    auto c = static_cast<unsigned char>(d[start + p.at]);
    return (p.either_case ? (c | 0x20) : c) == p.byte;
  };
  if (m == 1) {
    const size_t span = last_start - pos + 1;
    const char* hit = rare_.either_case ? find_either_case(d + pos, span, rare_.byte)
                                        : static_cast<const char*>(std::memchr(d + pos, rare_.byte, span));
    return hit ? static_cast<size_t>(hit - d) : std::string_view::npos;
  }
#if defined(__SSE2__)
  // Sixteen candidate starts at a time: both probes' bytes must be in place.
  const __m128i bit = _mm_set1_epi8(0x20);
  const __m128i want1 = _mm_set1_epi8(static_cast<char>(rare_.byte));
  const __m128i want2 = _mm_set1_epi8(static_cast<char>(second_.byte));
  const __m128i fold1 = rare_.either_case ? bit : _mm_setzero_si128();
  const __m128i fold2 = second_.either_case ? bit : _mm_setzero_si128();
  for (; pos + 16 <= last_start + 1; pos += 16) {
    __m128i x1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + pos + rare_.at)), fold1);
    __m128i x2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + pos + second_.at)), fold2);
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x1, want1), _mm_cmpeq_epi8(x2, want2))));
    for (; mask; mask &= mask - 1) {
      size_t start = pos + static_cast<size_t>(__builtin_ctz(mask));
      if (matches_at(d + start)) return start;
    }
  }
#endif
  for (; pos <= last_start; ++pos)
    if (holds(rare_, pos) && holds(second_, pos) && matches_at(d + pos)) return pos;
  return std::string_view::npos;
}

std::string regex_literal_prefix(std::string_view pattern, bool caseless) {
  const size_t n = pattern.size();
  // An alternative at the top level makes every literal optional.
  int depth = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = pattern[i];
    if (c == '\\') {
      if (i + 1 < n && pattern[i + 1] == 'Q') {
        size_t e = pattern.find("\\E", i + 2);
        if (e == std::string_view::npos) break;
        i = e + 1;
      } else {
        ++i;
      }
    } else if (c == '[') {
      // A class: "]" right after "[" or "[^" is a member; "[:name:]" and
      // escapes do not end it.
      size_t j = i + 1;
      if (j < n && pattern[j] == '^') ++j;
      if (j < n && pattern[j] == ']') ++j;
      while (j < n && pattern[j] != ']') {
        if (pattern[j] == '\\') {
          j += 2;
          continue;
        }
        if (pattern[j] == '[' && j + 1 < n && pattern[j + 1] == ':') {
          size_t e = pattern.find(":]", j + 2);
          if (e != std::string_view::npos) {
            j = e + 2;
            continue;
          }
        }
        ++j;
      }
      i = j;
    } else if (c == '(') {
      if (pattern.substr(i, 3) == "(?#") {
        size_t e = pattern.find(')', i);
        if (e == std::string_view::npos) break;
        i = e;
      } else {
        ++depth;
      }
    } else if (c == ')') {
      --depth;
    } else if (c == '|' && depth <= 0) {
      return {};
    }
  }

  std::string prefix;
  size_t last_char = 0;  // where the last literal character begins in `prefix`
  size_t i = 0;
  while (i < n) {
    auto c = static_cast<unsigned char>(pattern[i]);
    size_t before = prefix.size();
    if (std::strchr("^$.[|()?*+{", c) && c != 0) break;
    if (c == '\\') {
      if (i + 1 >= n) break;
      auto e = static_cast<unsigned char>(pattern[i + 1]);
      // Only an escaped ASCII punctuation character stands for itself.
      if (e >= 0x80 || !std::ispunct(e)) break;
      prefix += static_cast<char>(e);
      i += 2;
    } else if (c >= 0x80) {
      if (caseless) break;
      size_t len = utf8_length(c);
      if (i + len > n) break;
      prefix.append(pattern.substr(i, len));
      i += len;
    } else {
      if (caseless && is_ascii_letter(c)) {
        unsigned char lower = ascii_lower(c);
        if (lower == 'k' || lower == 's') break;
        c = lower;
      }
      prefix += static_cast<char>(c);
      ++i;
    }
    last_char = before;
  }
  // A quantifier after the literal may repeat its last character zero times.
  if (!prefix.empty() && i < n && (pattern[i] == '?' || pattern[i] == '*' || pattern[i] == '{'))
    prefix.resize(last_char);
  return prefix;
}

}  // namespace workspace
