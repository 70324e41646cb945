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
// A derived column's value (oxygen, solubilities, anomalies, rates) as the
// vendor's Data Conversion and Derive print it in their 11-character
// fields: with `decimals` digits after the point (a negative value that
// rounds to zero keeps its sign, -0.000), unless |v| >= 10^(9 - decimals)
// or 0 < |v| < 1e-6 (the rounding noise of a slope that is exactly 0),
// which print as %.4e, a negative one as %.3e so that it keeps to 10
// characters. `decimals` 0 to 9; NaN and infinities as printf writes them.
// Writes into [first, last) (at least 32 characters); returns the end.
char *format_derived(char *first, char *last, double v, int decimals);
// The same always in the exponent form (the vendor's plume anomaly):
// %.4e, a negative value %.3e.
char *format_derived_exponent(char *first, char *last, double v);

// The double that v printed with `decimals` digits reads back as.
double round_to_decimals(double v, int decimals);

// Appends v in the shortest form that reads back as the same double
// (precision 0), or with that many significant digits; NaN as "nan".
void append_number(std::string &out, double v, int precision);
// The same into [first, last), which must hold at least 32 characters;
// returns the end of what was written.
char *format_number(char *first, char *last, double v, int precision);
// The shortest form of v as std::to_chars(first, last, v) writes it (the
// fewest characters that read back as v, of those the nearest to v, the
// fixed form on a tie with the exponent one), worked out in integers for
// the values of a cast, to_chars itself for others; [first, last) holds at
// least 32 characters.
char *format_shortest(char *first, char *last, double v);
// v in a .cnv column of no known form, without padding: its shortest form
// if it has at most `room` characters; else, for |v| >= 1e-3, as many
// decimals as fit in `room` beside the whole part printf's "%.0f" writes
// (format_fixed); else printf's "%.4e". Into [first, last), at least 400
// characters; returns the end. v is not NaN.
char *format_fitted(char *first, char *last, double v, int room);
// Its quick way, for a writer of right-aligned fields: the same text
// written backwards, its last character at end[-1] (at most 24 characters
// before `end`), for 2^-36 <= |v| < 2^53 and `room` from 1 to 15; returns
// its first character, or null outside that range.
char *format_fitted_back(char *end, double v, int room);

}  // namespace seawater::cast

#endif
