#include "numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "text.hpp"

namespace seawater::cast {

namespace {

// The powers of ten a double holds exactly.
constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// The plain decimals instruments write ("-12.3456", "0.0000e+00"), read
// without the general parser: their digits, leading zeros aside, make an
// integer m, and when m < 2^53 it is exact as a double, as 10^k is for
// |k| <= 22, so one correctly rounded multiplication or division of the
// two is the correctly rounded value of the text, the double from_chars
// gives (Clinger's fast path). False for anything else (more digits, a
// larger exponent, a blank, a letter), which the general parser reads.
bool plain_decimal(std::string_view t, double &value) {
  const char *p = t.data();
  const char *const end = p + t.size();
  const bool negative = p < end && *p == '-';
  if (negative || (p < end && *p == '+')) ++p;
  // m wraps past 19 significant digits, which are refused below.
  std::uint64_t m = 0;
  const char *const first = p;
  for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
    m = m * 10 + static_cast<unsigned>(*p - '0');
  auto digits = p - first;
  int scale = 0;
  if (p < end && *p == '.') {
    const char *const fraction = ++p;
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
      m = m * 10 + static_cast<unsigned>(*p - '0');
    scale = -static_cast<int>(p - fraction);
    digits += p - fraction;
  }
  if (digits == 0) return false;
  if (digits > 19) {  // leading zeros aside?
    for (const char *z = first; z < p && (*z == '0' || *z == '.'); ++z) digits -= *z == '0';
    if (digits > 19) return false;
  }
  if (m >= (std::uint64_t{1} << 53)) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool minus = p < end && *p == '-';
    if (minus || (p < end && *p == '+')) ++p;
    int e = 0, n = 0;
    for (; p < end && *p >= '0' && *p <= '9' && n < 4; ++p, ++n) e = e * 10 + (*p - '0');
    if (n == 0) return false;
    scale += minus ? -e : e;
  }
  if (p != end || scale < -22 || scale > 22) return false;
  auto v = static_cast<double>(m);
  v = scale < 0 ? v / kTens[-scale] : v * kTens[scale];
  value = negative ? -v : v;
  return true;
}

namespace {

// q / 10^D with D decimals, written backwards so that its last character
// is end[-1]: the decimals, the point, then the whole part (at least its
// 0), two digits at a time; returns its first character.
template <int D>
char *digits_back(char *end, std::uint64_t q, bool negative) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  constexpr std::uint64_t kScale = [] {
    std::uint64_t p = 1;
    for (int i = 0; i < D; ++i) p *= 10;
    return p;
  }();
  std::uint64_t whole = q / kScale, fraction = q - whole * kScale;
  char *p = end;
  for (int i = D; i >= 2; i -= 2) {
    const auto r = static_cast<std::size_t>(fraction % 100) * 2;
    fraction /= 100;
    *--p = kPairs[r + 1];
    *--p = kPairs[r];
  }
  if (D % 2 == 1) *--p = static_cast<char>('0' + fraction);
  if (D > 0) *--p = '.';
  while (whole >= 100) {
    const auto r = static_cast<std::size_t>(whole % 100) * 2;
    whole /= 100;
    *--p = kPairs[r + 1];
    *--p = kPairs[r];
  }
  if (whole >= 10) {
    const auto r = static_cast<std::size_t>(whole) * 2;
    *--p = kPairs[r + 1];
    *--p = kPairs[r];
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  if (negative) *--p = '-';
  return p;
}

// GCC's and clang's 128-bit integers (an extension: -Wpedantic).
__extension__ typedef unsigned __int128 Wide;  // NOLINT(modernize-use-using)

// floor(e log10 2), for the binary exponents of doubles from 2^-88 to
// 2^70: 78913 / 2^18 is log10 2 to within 3e-7, short of the distance of
// e log10 2 from the nearest integer over the range.
constexpr int floor_log10_pow2(int E) { return (E * 78913) >> 18; }
constexpr bool floor_log10_pow2_holds() {
  // 10^f <= 2^E < 10^(f+1), in integers: for E < 0, 10^-f >= 2^-E > 10^(-f-1).
  for (int E = -88; E <= 70; ++E) {
    const int f = floor_log10_pow2(E);
    const int u = E < 0 ? -E : E, g = f < 0 ? -f : f;
    Wide two = 1, ten = 1;
    for (int i = 0; i < u; ++i) two *= 2;
    for (int i = 0; i < g; ++i) ten *= 10;
    if (E >= 0 ? !(ten <= two && two / 10 < ten) : !(ten / 10 < two && two <= ten)) return false;
  }
  return true;
}
static_assert(floor_log10_pow2_holds(), "floor(e log10 2) from 2^-88 to 2^70");

// |v| 10^d rounded to a whole number by exact integer arithmetic, for
// |v| < 1e9 and at most 9 decimals (every value a .cnv prints): v is
// m 2^-s exactly (m < 2^53, from its bits), so |v| 10^d = m 10^d / 2^s, a
// quotient and a remainder of integers below 2^83, rounded up from half (a
// tie away from zero). The digits printf gives the exact value, ties
// aside, without its arbitrary-precision path. False outside that range.
bool exact_units(double v, int decimals, std::uint64_t &q) {
  if (!(std::fabs(v) < 1e9) || decimals < 0 || decimals > 9) return false;
  static constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  q = 0;
  // Most products need no more: below 2^52 every k + 1/2 is a double, and
  // rounding to the nearest double keeps the exact product |v| 10^d on the
  // same side of it, so the product in doubles rounds the same way unless
  // it lands on the half itself (its fraction is exact there).
  const double x = std::fabs(v) * static_cast<double>(kPow10[decimals]);
  const double whole = std::floor(x);
  const double fraction = x - whole;
  if (x < 0x1p52 && fraction != 0.5) {
    q = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  } else if (biased > 0) {  // a subnormal v is far below half a unit
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int s = 1075 - biased;  // |v| = m 2^-s; s > 22 below 1e9
    if (s < 100) {                // else m 10^d < 2^83 is below half a unit
      const Wide n = static_cast<Wide>(m) * kPow10[decimals];
      q = static_cast<std::uint64_t>(n >> s);
      const Wide rest = n - (static_cast<Wide>(q) << s);
      if (rest >= (static_cast<Wide>(1) << (s - 1))) ++q;
    }
  }
  return true;
}

char *fixed_back(char *end, double v, int decimals) {
  std::uint64_t q = 0;
  if (!exact_units(v, decimals, q)) return nullptr;
  // Each number of decimals with its own constant divisor.
  const bool negative = std::signbit(v);
  switch (decimals) {
    case 0:
      return digits_back<0>(end, q, negative);
    case 1:
      return digits_back<1>(end, q, negative);
    case 2:
      return digits_back<2>(end, q, negative);
    case 3:
      return digits_back<3>(end, q, negative);
    case 4:
      return digits_back<4>(end, q, negative);
    case 5:
      return digits_back<5>(end, q, negative);
    case 6:
      return digits_back<6>(end, q, negative);
    case 7:
      return digits_back<7>(end, q, negative);
    case 8:
      return digits_back<8>(end, q, negative);
    default:
      return digits_back<9>(end, q, negative);
  }
}

// The same written forwards from `first`, with its '\0'; null outside the
// range.
char *fixed_exact(char *first, const char *last, double v, int decimals) {
  if (last - first < 32) return nullptr;
  char buf[32];
  const char *start = fixed_back(buf + sizeof buf, v, decimals);
  if (start == nullptr) return nullptr;
  const auto n = static_cast<std::size_t>(buf + sizeof buf - start);
  std::memcpy(first, start, n);
  first[n] = '\0';
  return first + n;
}

}  // namespace

std::optional<std::string> parse_number(std::string_view field, double &value) {
  field = trim_spaces(field);
  if (field.empty()) return std::string("empty field, expected a number");
  if (plain_decimal(field, value)) return std::nullopt;
  std::string_view digits = field;
  // from_chars takes no leading '+'.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+')
      return "\"" + printable(field) + "\" is not a number";
  }
  const char *first = digits.data();
  const char *last = first + digits.size();
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec == std::errc::invalid_argument || ptr != last)
    return "\"" + printable(field) + "\" is not a number";
  if (ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow rounds towards zero as strtod does.
    const std::string copy(digits);
    const double rounded = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(rounded)) return "\"" + printable(field) + "\" is out of the range of a double";
    v = rounded;
  }
  value = v;
  return std::nullopt;
}

namespace {

// a * b as hi + lo exactly (Dekker's product: both split into halves of 26
// bits, whose products are exact); a and b well inside the double range.
void exact_product(double a, double b, double &hi, double &lo) {
  constexpr double split = 134217729.0;  // 2^27 + 1
  const double ca = split * a, cb = split * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  hi = a * b;
  lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

constexpr double kScale[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The integer nearest v 10^d, a tie away from zero, without printing:
// v 10^d is hi + lo exactly; hi is a multiple of its ulp, so unless it lies
// on a half-integer the nearest integer to hi is that of hi + lo, and on
// one the sign of lo decides (zero: the tie). False when v 10^d is not
// below 2^52 (or d not in [0, 15]), where the printing way takes over.
bool scaled_integer(double v, int decimals, double &r) {
  if (decimals < 0 || decimals > 15 || !(std::fabs(v) < 1e200)) return false;
  double hi = 0.0, lo = 0.0;
  exact_product(v, kScale[decimals], hi, lo);
  if (!(std::fabs(hi) < 4503599627370496.0)) return false;  // 2^52: half-integers are doubles
  r = std::round(hi);                                       // a half away from zero
  if (std::fabs(hi - r) == 0.5 && lo != 0.0 && (lo < 0.0) != (hi < 0.0))
    r -= std::copysign(1.0, hi);
  return true;
}

}  // namespace

char *format_fixed_back(char *end, double v, int decimals) { return fixed_back(end, v, decimals); }

char *format_fixed(char *first, const char *last, double v, int decimals) {
  if (char *end = fixed_exact(first, last, v, decimals)) return end;
  // An exact tie: v * 2^(d+1) is an odd integer n, for then v * 10^d =
  // n 5^d / 2 ends in exactly one half. The next double away from zero is
  // not a tie and rounds the way the vendor's files do.
  const double t = std::ldexp(v, decimals + 1);
  if (std::isfinite(t) && std::fabs(t) < 9007199254740992.0 && t == std::trunc(t) &&
      std::fmod(t, 2.0) != 0.0)
    v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  const int n = std::snprintf(first, static_cast<std::size_t>(last - first), "%.*f", decimals, v);
  return first + (n < 0 ? 0 : std::min<std::ptrdiff_t>(n, last - first - 1));
}

char *format_exponent(char *first, char *last, double v, int digits) {
  // Most values: 10^k is exact for |k| <= 22, so x = |v| 10^(digits - e),
  // of digits + 1 whole digits, is the correctly rounded product (or
  // quotient): within 10^(digits + 1) 2^-53 of the exact one, it rounds the
  // same way unless it lies within 1e-9 of a half, left to to_chars.
  const double a = std::fabs(v);
  if (digits >= 0 && digits <= 8 && a >= 1e-15 && a < 1e20 && last - first >= 32) {
    // log10 a rounded down, or one below it, from the binary exponent E of
    // a in [2^E, 2^(E+1)): floor(E log10 2).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    int e = floor_log10_pow2(static_cast<int>(bits >> 52) - 1023);
    // Past the exact powers (|v| near 1e-15 with 8 digits) it is -1, which
    // no test below passes, and to_chars decides.
    const auto scaled = [&](int exponent) {
      const int k = digits - exponent;
      if (k > 22 || k < -22) return -1.0;
      return k >= 0 ? a * kTens[k] : a / kTens[-k];
    };
    double x = scaled(e);
    // One up when the estimate was one below (or the product rounded up
    // to the next power of ten).
    if (x >= kTens[digits + 1]) x = scaled(++e);
    if (x < kTens[digits]) x = scaled(--e);
    const double whole = std::floor(x);
    const double fraction = x - whole;
    if (std::fabs(fraction - 0.5) > 1e-9 && x >= kTens[digits] && x < kTens[digits + 1]) {
      auto q = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
      if (q == static_cast<std::uint64_t>(kTens[digits + 1])) {  // 9.99995 is 1.0000e+01
        q /= 10;
        ++e;
      }
      char mantissa[16];
      char *m = mantissa + sizeof mantissa;
      for (int i = 0; i <= digits; ++i, q /= 10) *--m = static_cast<char>('0' + q % 10);
      char *p = first;
      if (std::signbit(v)) *p++ = '-';
      *p++ = *m++;
      if (digits > 0) *p++ = '.';
      for (int i = 0; i < digits; ++i) *p++ = *m++;
      *p++ = 'e';
      *p++ = e < 0 ? '-' : '+';
      const int u = e < 0 ? -e : e;
      if (u >= 100) *p++ = static_cast<char>('0' + u / 100);
      *p++ = static_cast<char>('0' + u / 10 % 10);
      *p++ = static_cast<char>('0' + u % 10);
      return p;
    }
  }
  return std::to_chars(first, last, v, std::chars_format::scientific, digits).ptr;
}

char *format_derived_exponent(char *first, char *last, double v) {
  return format_exponent(first, last, v, std::signbit(v) ? 3 : 4);
}

char *format_derived(char *first, char *last, double v, int decimals) {
  // The vendor's bound of the fixed form, 10 characters with a positive
  // value's leading blank; below it, the noise of an exact 0 (a slope of
  // two equal pressures prints 5.1159e-13, a value of 6.7e-6 -0.00001).
  static constexpr double kFixedBelow[] = {1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0};
  constexpr double kNoiseBelow = 1e-6;
  const double a = std::fabs(v);
  if (decimals >= 0 && decimals <= 9 && std::isfinite(v) &&
      (a >= kFixedBelow[decimals] || (a > 0.0 && a < kNoiseBelow)))
    return format_derived_exponent(first, last, v);
  return format_fixed(first, last, v, decimals);
}

double round_to_decimals(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  // The integer divided by 10^d (both exact) is the double the decimal text
  // reads as.
  if (double r = 0.0; scaled_integer(v, decimals, r)) return r / kScale[decimals];
  char buf[400];
  char *end = format_fixed(buf, buf + sizeof buf, v, decimals);
  double r = v;
  std::from_chars(buf, end, r);
  return r;
}

namespace {

constexpr std::uint64_t kPow10u[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000,
                                     1000000000000000000,
                                     10000000000000000000u};

// The number of digits of q, from `least` up (1 <= least <= q's count).
int count_digits(std::uint64_t q, int least = 1) {
  int k = least;
  while (k < 20 && q >= kPow10u[k]) ++k;
  return k;
}

constexpr std::uint64_t kPow5[] = {1ull,
                                   5ull,
                                   25ull,
                                   125ull,
                                   625ull,
                                   3125ull,
                                   15625ull,
                                   78125ull,
                                   390625ull,
                                   1953125ull,
                                   9765625ull,
                                   48828125ull,
                                   244140625ull,
                                   1220703125ull,
                                   6103515625ull,
                                   30517578125ull,
                                   152587890625ull,
                                   762939453125ull,
                                   3814697265625ull,
                                   19073486328125ull,
                                   95367431640625ull,
                                   476837158203125ull,
                                   2384185791015625ull,
                                   11920928955078125ull,
                                   59604644775390625ull,
                                   298023223876953125ull,
                                   1490116119384765625ull,
                                   7450580596923828125ull};

// The shortest decimal that reads back as a, a normal double in [2^-36,
// 2^53) (what a cast's derived values are) other than a power of two: q
// 10^x, q of k digits, the fewest (no trailing zero), and of those the
// nearest to a. Exactly, in integers: a = m 2^e (m < 2^53), and with s =
// -floor(e log10 2) (0 to 27) the doubles that read back as a (those within
// half a unit 2^e of it; the ends when m is even, which a tie rounds to)
// span w = 2^e 10^s, from 1 to 10, units of 10^-s around a 10^s = m 5^s
// 2^(e+s), a number below 2^57 whose numerator m 5^s stays below 2^116.
// There lies one whole number at least: the nearest to a 10^s, unless a
// multiple of ten lies there too, at most one, which has fewer digits
// (and its trailing zeros go). False outside the range, at a power of two
// (the double below is nearer: those around a are uneven), and for two
// numbers equally near a (an exact tie), all left to to_chars.
bool shortest_digits(double a, std::uint64_t &q, int &k, int &x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &a, sizeof bits);
  const auto biased = static_cast<int>(bits >> 52);  // a > 0: no sign bit
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int e = biased - 1075;  // a = m 2^e
  if (e < -88 || e > 0 || fraction == 0) return false;
  const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
  const int s = -floor_log10_pow2(e);
  const int sh = 2 - (e + s);  // 2 to 63 over the range
  const std::uint64_t five = kPow5[s];
  // 4 m 5^s = a 10^s 2^sh, and the ends of those that read back as a.
  const Wide n = static_cast<Wide>(4 * m) * five;
  const Wide below = n - 2 * static_cast<Wide>(five);
  const Wide above = n + 2 * static_cast<Wide>(five);
  const std::uint64_t mask = (std::uint64_t{1} << sh) - 1;
  const bool ends = m % 2 == 0;
  const std::uint64_t lo = static_cast<std::uint64_t>(below >> sh) +
                           ((static_cast<std::uint64_t>(below) & mask) != 0 || !ends ? 1 : 0);
  const std::uint64_t hi = static_cast<std::uint64_t>(above >> sh) -
                           ((static_cast<std::uint64_t>(above) & mask) == 0 && !ends ? 1 : 0);
  // The nearest whole number to a 10^s, kept among them.
  const std::uint64_t rest = static_cast<std::uint64_t>(n) & mask, half = mask / 2 + 1;
  std::uint64_t nearest = static_cast<std::uint64_t>(n >> sh) + (rest > half ? 1 : 0);
  nearest = std::min(std::max(nearest, lo), hi);
  // A multiple of ten among them.
  const std::uint64_t tens = hi / 10;
  const bool ten = (lo + 9) / 10 <= tens;
  if (!ten && rest == half) return false;
  q = ten ? tens : nearest;
  int p = ten ? 1 : 0;
  k = 16 - p + (q >= kPow10u[16 - p] ? 1 : 0);
  if (ten)
    while (q % 10 == 0) q /= 10, ++p, --k;
  x = p - s;
  return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// r < 10^8 as its eight digits in the bytes of a word, the first in the
// lowest (as memory holds them): the four-digit halves, their two-digit
// halves and their digits split in every lane at once.
inline std::uint64_t eight_digits(std::uint32_t r) {
  std::uint64_t x = (r / 10000) | (static_cast<std::uint64_t>(r % 10000) << 32);
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Fu;  // /100 below 10^4
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Fu;  // /10 below 100
  x = tens | ((x - tens * 10) << 8);
  return x | 0x3030303030303030u;
}

// The digits of q < 10^17 into buf[7, 24), leading zeros included.
inline void put_digits(char *buf, std::uint64_t q) {
  const std::uint64_t rest = q % 10000000000000000u;
  const std::uint64_t high = eight_digits(static_cast<std::uint32_t>(rest / 100000000));
  const std::uint64_t low = eight_digits(static_cast<std::uint32_t>(rest % 100000000));
  buf[7] = static_cast<char>('0' + q / 10000000000000000u);
  std::memcpy(buf + 8, &high, 8);
  std::memcpy(buf + 16, &low, 8);
}

// The length of q 10^x (q of k digits) in the shorter of the fixed and the
// exponent form, and which (a tie to the fixed one), as to_chars chooses.
inline int shortest_length(int k, int x, bool &fixed) {
  const int e = x + k - 1;  // the leading digit's power of ten
  const int exponent = k + (k > 1 ? 1 : 0) + 2 + (e >= 100 || e <= -100 ? 3 : 2);
  const int plain = e >= 0 ? (k <= e + 1 ? e + 1 : k + 1) : k + 1 - e;
  fixed = plain <= exponent;
  return fixed ? plain : exponent;
}

// Writes q 10^x (of shortest_digits: q of k <= 17 digits, its leading
// digit's power of ten from -11 to 15) in that form at `out`, which has
// room for 40 characters (those past the end are left undefined); returns
// the end. Every copy is of a fixed length.
inline char *put_shortest(char *out, std::uint64_t q, int k, int x, bool fixed) {
  char buf[48] = {};
  put_digits(buf, q);
  const char *d = buf + 24 - k;
  const int e = x + k - 1;
  if (!fixed) {
    out[0] = d[0];
    out[1] = '.';
    std::memcpy(out + 2, d + 1, 16);
    out += k > 1 ? k + 1 : 1;
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    const int u = e < 0 ? -e : e;
    if (u >= 100) *out++ = static_cast<char>('0' + u / 100);
    std::memcpy(out, kDigitPairs + static_cast<std::ptrdiff_t>(2 * (u % 100)), 2);
    return out + 2;
  }
  if (e < 0) {  // e >= -4: the exponent form is shorter below
    static constexpr char kZeros[8] = {'0', '.', '0', '0', '0', '0', '0', '0'};
    std::memcpy(out, kZeros, sizeof kZeros);
    std::memcpy(out + 1 - e, d, 17);
    return out + 1 - e + k;
  }
  if (k <= e + 1) {  // e <= 16
    std::memcpy(out, d, 17);
    std::memset(out + k, '0', 16);
    return out + e + 1;
  }
  std::memcpy(out, d, 16);
  out[e + 1] = '.';
  std::memcpy(out + e + 2, d + e + 1, 16);
  return out + k + 1;
}

}  // namespace

char *format_shortest(char *first, char *last, double v) {
  std::uint64_t q = 0;
  int k = 0, x = 0;
  if (last - first >= 41 && shortest_digits(std::fabs(v), q, k, x)) {
    bool fixed = false;
    shortest_length(k, x, fixed);
    if (std::signbit(v)) *first++ = '-';
    return put_shortest(first, q, k, x, fixed);
  }
  return std::to_chars(first, last, v).ptr;
}

char *format_fitted(char *first, char *last, double v, int room) {
  const double a = std::fabs(v);
  const bool negative = std::signbit(v);
  std::uint64_t q = 0;
  int k = 0, x = 0;
  if (last - first >= 41 && shortest_digits(a, q, k, x)) {
    bool fixed = false;
    if (shortest_length(k, x, fixed) + (negative ? 1 : 0) <= room) {
      if (negative) *first++ = '-';
      return put_shortest(first, q, k, x, fixed);
    }
    // The whole part as printf's "%.0f" prints it (to even at a half: what
    // nearbyint does below 2^53), for its length.
    const int whole = count_digits(static_cast<std::uint64_t>(std::nearbyint(a))) + negative;
    const int decimals = room - whole - 1;
    if (decimals >= 1 && a >= 1e-3) return format_fixed(first, last, v, decimals);
    return format_exponent(first, last, v, 4);
  }
  // The same by the general means.
  char *stop = std::to_chars(first, last, v).ptr;
  if (stop - first <= room) return stop;
  const int whole = std::snprintf(first, static_cast<std::size_t>(last - first), "%.0f", v);
  const int decimals = room - whole - 1;
  if (decimals >= 1 && a >= 1e-3) return format_fixed(first, last, v, decimals);
  const int n = std::snprintf(first, static_cast<std::size_t>(last - first), "%.4e", v);
  return first + (n < 0 ? 0 : std::min<std::ptrdiff_t>(n, last - first - 1));
}

namespace {

// Whether some decimal of at most `digits` (1 to 15) significant digits
// might read back as a, a double in [2^-36, 2^53); false only when none
// can. With s such that a 10^s has at least `digits` whole digits (s from
// floor(E log10 2), log10 a or one below it), those decimals are whole
// numbers (or multiples of ten) near x = a 10^s, and one that reads back
// lies within half a unit of a, at most x 2^-53 here; x is a 10^s within
// x 2^-53 too. So when x is further than x 2^-51 from every whole number,
// none does.
bool might_have_digits(double a, int digits) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &a, sizeof bits);
  const int s = digits - 1 - floor_log10_pow2(static_cast<int>(bits >> 52) - 1023);
  if (s > 22 || s < -22) return true;
  const double x = s >= 0 ? a * kTens[s] : a / kTens[-s];
  return std::fabs(x - std::nearbyint(x)) <= x * 0x1p-51;
}

}  // namespace

char *format_fitted_back(char *end, double v, int room) {
  const double a = std::fabs(v);
  if (!(a >= 0x1p-36 && a < 0x1p53) || room < 1 || room > 15) return nullptr;
  const bool negative = std::signbit(v);
  if (might_have_digits(a, room - (negative ? 1 : 0))) {
    // Perhaps short enough: written forwards, then moved.
    char buf[400];
    char *stop = format_fitted(buf, buf + sizeof buf, v, room);
    const auto n = static_cast<std::size_t>(stop - buf);
    if (n > 24) return nullptr;
    std::memcpy(end - n, buf, n);
    return end - n;
  }
  const int whole = count_digits(static_cast<std::uint64_t>(std::nearbyint(a))) + negative;
  const int decimals = room - whole - 1;
  if (decimals >= 1 && a >= 1e-3) return fixed_back(end, v, decimals);
  char buf[48];
  const auto n = static_cast<std::size_t>(format_exponent(buf, buf + sizeof buf, v, 4) - buf);
  std::memcpy(end - n, buf, n);
  return end - n;
}

char *format_number(char *first, char *last, double v, int precision) {
  if (std::isnan(v)) {
    *first++ = 'n';
    *first++ = 'a';
    *first++ = 'n';
    return first;
  }
  if (precision > 0)
    return std::to_chars(first, last, v, std::chars_format::general, precision).ptr;
  return format_shortest(first, last, v);
}

void append_number(std::string &out, double v, int precision) {
  char buf[64];
  out.append(buf, format_number(buf, buf + sizeof buf, v, precision));
}

}  // namespace seawater::cast
