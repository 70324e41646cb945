// The columns of a run, as the stages make them and the writers write them:
// the input's columns first (index i is input field i), then those the
// stages add. One naming rule for every face: the file's columns keep their
// names (a name the file gives twice gets _2, _3, ...), and a column a stage
// adds takes the first free suffix when its name is taken; every rename is
// reported.
#ifndef SEAWATER_CAST_SCHEMA_HPP
#define SEAWATER_CAST_SCHEMA_HPP

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace seawater::cast {

constexpr std::size_t no_column = static_cast<std::size_t>(-1);

// What a column is to the stages that look for one.
enum class Role : unsigned char {
  data,         // carried as it is
  pressure,     // the input's pressure
  temperature,  // the input's temperature
  conductivity,
  salinity,
  latitude,
  flag,        // the Sea-Bird flag column
  scan_count,  // the scans' numbers, as the instrument counted them
  time,        // when each scan was taken (elapsed, Julian days, seconds since an epoch)
  derived,     // computed from the inputs
  bin_centre,  // the centre of a bin
  count,       // samples in a bin
};

// How a .cnv writer prints a column's values, each right-aligned in its
// field: %W.Df, %W.De, or %Wd; or as the vendor prints the columns it
// derives (format_derived: %W.Df but for values too large for 10
// characters and the rounding noise of an exact 0, which are %.4e, a
// negative one %.3e; or always in that exponent form).
enum class Print : unsigned char { fixed, exponent, integer, derived, derived_exponent };

struct ColumnInfo {
  std::string name;         // as written; unique in any case among the written columns
  std::string unit;         // as the file gives it, or the derived table's
  std::string cf_unit;      // the same in UDUNITS spelling ("S m-1"); empty when unknown
  std::string description;  // .cnv: the text before the brackets
  std::string long_name;
  std::string standard_name;  // CF; empty when there is none
  std::string comment;        // how it is computed
  Role role = Role::data;
  bool input = false;              // one of the input's own columns
  bool changed = false;            // a stage wrote its values: written from the doubles
  bool internal = false;           // for the stages only; never written
  bool omitted = false;            // left out of what is written
  bool temperature_scale = false;  // a temperature on the input's scale
  // Derived by a raw file's conversion, from its unrounded values: printed,
  // and before the steps rounded, as the input's own columns.
  bool conversion = false;
  // .cnv printing: the input's own form, learnt from its first number, or
  // the form the stage that adds or rewrites the column gives it.
  Print print = Print::fixed;
  int decimals = -1;  // after the point (fixed) or of the mantissa (exponent); -1: not known yet
  int width = 11;     // of the field (a .cnv input's own, learnt from its first row)
  int span_decimals = -1;  // the span lines' decimals, when not the column's own
  // .cnv: the name line's text after "= " ("c0S/m: Conductivity [S/m]"):
  // an input column's as the file wrote it; empty: from name, description
  // (else long name) and unit.
  std::string definition;
};

class Schema {
 public:
  const std::vector<ColumnInfo> &columns() const { return columns_; }
  ColumnInfo &operator[](std::size_t i) { return columns_[i]; }
  const ColumnInfo &operator[](std::size_t i) const { return columns_[i]; }
  std::size_t size() const { return columns_.size(); }

  // The input's columns, named as the file names them.
  void add_input(ColumnInfo column);
  // A column a stage adds; written after those before it unless placed
  // otherwise. Returns its index. A rename is reported as "the input has a
  // column NAME; WHAT is NAME_2".
  std::size_t add(ColumnInfo column, std::string_view what = "the derived one");
  // An internal column, for the stages alone.
  std::size_t add_internal(std::string name);

  // The written columns, in the order they are written.
  const std::vector<std::size_t> &order() const { return order_; }
  // Moves column i to the front of the written order.
  void write_first(std::size_t i);
  // Moves column i to just before column `before` in the written order.
  void write_before(std::size_t i, std::size_t before);

  // The first written column with this role; no_column when none.
  std::size_t find(Role role) const;
  // The written column of this name (exactly); no_column when none.
  std::size_t find(std::string_view name) const;

  // What renames were needed, in order, as lines for the user.
  const std::vector<std::string> &renames() const { return renames_; }

 private:
  std::string unique(const std::string &name);

  std::vector<ColumnInfo> columns_;
  std::vector<std::size_t> order_;
  std::set<std::string> used_;  // written names, in lower case
  std::vector<std::string> renames_;
};

}  // namespace seawater::cast

#endif
