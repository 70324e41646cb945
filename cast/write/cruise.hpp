// Several casts into one file (a cruise in one NetCDF file): a writer for
// each cast's run, in order, then the file. A cast's rows are written or
// kept as its run goes; nothing is in place until finish() has succeeded.
//
// What the file holds is laid out apart from the library that writes it
// (CruiseLayout), so that the NetCDF writer and Python's eos80.cruise, whose
// casts are reduced on other machines, give the same variables: each cast
// is planned as a file of its own would be (cf_plan), its column variables
// join the cruise's by name, the first cast's attributes standing, a unit
// or temperature scale that differs refused. Casts of bins that run one way
// (the downcast's or the upcast's, of pressure or depth) go on the union of
// their bin centres (the orthogonal multidimensional representation); other
// casts (of scans, of time or scan bins, of both legs' bins) each after the
// one before along obs, with each profile's rowSize (the contiguous ragged
// array). The file is one of CF profiles (featureType) when every cast has
// its latitude, longitude and time.
#ifndef SEAWATER_CAST_WRITE_CRUISE_HPP
#define SEAWATER_CAST_WRITE_CRUISE_HPP

#include <cstddef>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cf.hpp"
#include "writer.hpp"

namespace seawater::cast {

class CruiseWriter {
 public:
  virtual ~CruiseWriter() = default;
  CruiseWriter() = default;
  CruiseWriter(const CruiseWriter &) = delete;
  CruiseWriter &operator=(const CruiseWriter &) = delete;

  // The writer of cast i's run, i from 0 in the order the casts were named;
  // each run once.
  virtual Sink &cast(std::size_t i) = 0;
  // After the last cast's run: writes what is left and closes the file; 0
  // or the errno of the failure.
  virtual int finish() = 0;
};

// Casts of pressure or depth bins, whose rows a cruise keeps to the end
// (bins are few) to lay them on the union of their centres.
bool cruise_holds(const Settings &settings);

// One cast's run as a cast of a cruise: its columns planned as the cruise's
// file plans a cast (no history line of its own; bins held), the notes that
// file gives of it, and each row's written values handed on.
class CruiseMember : public Sink {
 public:
  // `name`: the cast as the user named it.
  CruiseMember(const Settings &settings, std::string name);

  void row(const Scan &scan, const Context &ctx) override;
  void end(const Context &ctx) override;

 protected:
  // At the first row, or at the end of a cast of none: the cast's plan;
  // why it cannot join the cruise.
  virtual std::optional<std::string> join(const Context &ctx, const CastInfo &info,
                                          const CfPlan &plan) = 0;
  // A row: its values of columns(), the written columns in the plan's order.
  virtual void take(const Scan &scan) = 0;
  // After the last row.
  virtual void done() {}
  const std::vector<std::size_t> &columns() const { return columns_; }

  const Settings &settings_;

 private:
  void plan(const Context &ctx);

  std::string name_;
  bool planned_ = false;
  std::vector<std::size_t> columns_;
  std::vector<long> text_;  // of each column, the fields that were text (missing in the file)
};

// What a cast of a cruise brings to it.
struct CruiseProfile {
  std::string name;
  std::optional<double> latitude, longitude, time;
  bool complete = false;  // latitude, longitude and time: a CF profile
  std::vector<std::string> history;
  std::string instrument;
  std::vector<std::size_t> vars;   // the cruise's variable of each written column
  std::size_t centre = no_column;  // held: the place of the bin centre among them
  std::size_t count = 0;           // rows
  std::vector<double> centres;     // held: each row's bin centre
};

// A variable of the file, in the file's order.
struct CruiseVariable {
  enum class Kind {
    column,    // a data variable: the cruise's variables()[index]
    centres,   // the same, the binned file's coordinate variable: centres()
    profile,   // profile_name, latitude, longitude or time along profile
    row_size,  // rowSize: each profile's rows along obs
  };
  Kind kind = Kind::column;
  std::size_t index = 0;
  CfVariable v;                   // its name, type, fill and attributes
  std::vector<std::string> dims;  // by name, as dimensions() has them
  std::string coordinates;        // its coordinates attribute; empty: none
};

struct CruiseDimension {
  std::string name;
  std::size_t length = 0;
  bool unlimited = false;
};

class CruiseLayout {
 public:
  // `casts`: the casts as the user named them, in order.
  CruiseLayout(const Settings &settings, std::vector<std::string> casts);

  bool held() const { return held_; }
  const std::vector<std::string> &casts() const { return casts_; }
  // The run's clock, for the history's last line: the first cast's.
  void set_clock(std::time_t clock) { clock_ = clock; }

  // Joins cast i's variables to the cruise's; why they cannot join.
  std::optional<std::string> join(std::size_t i, const CastInfo &info, const CfPlan &plan);
  CruiseProfile &profile(std::size_t i) { return profiles_[i]; }
  const std::vector<CruiseProfile> &profiles() const { return profiles_; }

  // After the last cast joined, with its rows counted (and, held, their
  // centres): whether the file is of CF profiles, whether on the union of
  // the centres.
  void finish();
  bool binned() const { return binned_; }
  bool feature() const { return feature_; }
  // Binned: the union of the casts' bin centres, ascending, and the place
  // of a centre in it.
  const std::vector<double> &centres() const { return centres_; }
  std::size_t bin_of(double centre) const;

  // The data variables, in the order they joined.
  const std::vector<CfVariable> &variables() const { return vars_; }
  // After finish(): the dimensions and every variable, in the file's
  // order, and the global attributes.
  std::vector<CruiseDimension> dimensions() const;
  std::vector<CruiseVariable> file() const;
  std::vector<Attribute> globals() const;
  // The longest cast name, in bytes (at least 1): the profile names' length.
  std::size_t name_length() const;
  // Each profile's latitude, longitude or time, cf_fill where it has none.
  std::vector<double> profile_values(const std::string &name) const;
  // What a file holds where a cast has no value of a data variable: its
  // fill value (NaN here, which the writers write as the fill value); for
  // one without, netCDF's default fill, which is what an unwritten stretch
  // along obs reads as, and on the binned file's grid cf_fill (0 rows for a
  // count).
  double missing(const CfVariable &v) const;

 private:
  std::string profile_coordinates() const;
  std::string along_name() const;
  bool has_profile_value(const std::string &name) const;

  const Settings &settings_;
  std::vector<std::string> casts_;
  bool held_;              // casts of pressure or depth bins: their rows kept to the end
  bool binned_ = false;    // held, each cast's bins one way: along the union of the centres
  bool feature_ = false;   // every profile has its latitude, longitude and time
  std::time_t clock_ = 0;  // the run's
  std::vector<CruiseProfile> profiles_;
  std::vector<CfVariable> vars_;
  std::map<std::string, std::size_t> by_name_;  // a cast's name of a variable: the cruise's
  // The cruise's names in lower case: the profile variables', obs, and
  // every variable's as it joins.
  std::set<std::string> used_;
  // The first cast's name of the bin centre (binned: the dimension), else
  // of the vertical coordinate.
  std::string along_;
  std::vector<double> centres_;
};

}  // namespace seawater::cast

#endif
