// Reading and writing numbers in the tool's text formats.
#ifndef SEAWATER_CAST_NUMBERS_HPP
#define SEAWATER_CAST_NUMBERS_HPP

#include <optional>
#include <string>
#include <string_view>

namespace seawater::cast {

// Parses a whole field as a double. Accepted: optional surrounding spaces or
// tabs, an optional sign (+ or -), decimal digits with an optional point and
// exponent (12, -0, .5, 5., 1.5e3), and nan or inf/infinity in any case.
// Rejected: an empty field, hexadecimal, a value beyond the double range
// (1e999), and anything left over after the number. Values below the
// smallest double round to a subnormal or zero, as in C.
// Returns the reason on failure.
std::optional<std::string> parse_number(std::string_view field, double &value);
// The quick way of parse_number for a field of an optional sign, digits
// with an optional point and an optional exponent, and nothing else (no
// blanks), whose digits (leading zeros aside) make an integer below 2^53
// and whose value is that integer times 10^k, |k| <= 22: the same double;
// false for any other field, which parse_number then reads.
bool plain_decimal(std::string_view t, double &value);

// v with `decimals` digits after the point into [first, last) (at least
// 350 characters), rounding its exact binary value and a tie away from zero
// (as the vendor's files print, where printf would round a tie to even);
// returns the end of what was written.
char *format_fixed(char *first, const char *last, double v, int decimals);
// Its fast exact path, for a writer of right-aligned fields: the same text
// written backwards, its last character at end[-1] (at most 20 characters
// before `end`), for |v| < 1e9 and 0 to 9 decimals; returns its first
// character, or null outside that range (format_fixed prints it).
char *format_fixed_back(char *end, double v, int decimals);
// v as printf's "%.*e" writes it with `digits` decimals (its exact binary
// value rounded, a tie to even) into [first, last); returns the end.
char *format_exponent(char *first, char *last, double v, int digits);
// The double that v printed with `decimals` digits reads back as.
double round_to_decimals(double v, int decimals);

// Appends v in the shortest form that reads back as the same double
// (precision 0), or with that many significant digits; NaN as "nan".
void append_number(std::string &out, double v, int precision);
// The same into [first, last), which must hold at least 32 characters;
// returns the end of what was written.
char *format_number(char *first, char *last, double v, int precision);

}  // namespace seawater::cast

#endif
