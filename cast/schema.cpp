/*
 * Keeps a run's columns in one table and the order of writing in a separate list of indices.
 * Written columns get their names through one shared set, and a name already taken is changed and
 * reported. Moving a column touches the list alone, so an index once returned stays good.
 */
#include "schema.hpp"

#include <algorithm>

#include "text.hpp"

namespace seawater::cast {

// Tries name, name_2, name_3 and so on; the insertion that succeeds also reserves the name. Case
// is ignored: with Temp taken, temp becomes temp_2.
std::string Schema::unique(const std::string &name) {
  std::string out = name;
  for (int k = 2; !used_.insert(lower_trimmed(out)).second; ++k)
    out = name + "_" + std::to_string(k);
  return out;
}

void Schema::add_input(ColumnInfo column) {
  column.input = true;
  const std::string name = unique(column.name);
  if (name != column.name)
    renames_.push_back("the input names a column " + column.name + " more than once; column " +
                       std::to_string(columns_.size() + 1) + " is " + name);
  column.name = name;
  order_.push_back(columns_.size());
  columns_.push_back(std::move(column));
}

std::size_t Schema::add(ColumnInfo column, std::string_view what) {
  const std::string name = unique(column.name);
  if (name != column.name)
    renames_.push_back("the input has a column " + column.name + "; " + std::string(what) + " is " +
                       name);
  column.name = name;
  order_.push_back(columns_.size());
  columns_.push_back(std::move(column));
  return columns_.size() - 1;
}

// Stays out of order_ and used_, so neither find returns it and its name cannot force a rename.
std::size_t Schema::add_internal(std::string name) {
  ColumnInfo c;
  c.name = std::move(name);
  c.internal = true;
  columns_.push_back(std::move(c));
  return columns_.size() - 1;
}

void Schema::write_first(std::size_t i) {
  order_.erase(std::remove(order_.begin(), order_.end(), i), order_.end());
  order_.insert(order_.begin(), i);
}

void Schema::write_before(std::size_t i, std::size_t before) {
  // Erased before the search below, since erasing invalidates iterators. A `before` that is not in
  // the order puts i last.
  order_.erase(std::remove(order_.begin(), order_.end(), i), order_.end());
  order_.insert(std::find(order_.begin(), order_.end(), before), i);
}

std::size_t Schema::find(Role role) const {
  const auto i = std::find_if(order_.begin(), order_.end(), [&](std::size_t c) {
    return columns_[c].role == role && !columns_[c].omitted;
  });
  return i == order_.end() ? no_column : *i;
}

std::size_t Schema::find(std::string_view name) const {
  // Omitted columns are found here, unlike in the search by role.
  const auto i = std::find_if(order_.begin(), order_.end(),
                              [&](std::size_t c) { return columns_[c].name == name; });
  return i == order_.end() ? no_column : *i;
}

}  // namespace seawater::cast
