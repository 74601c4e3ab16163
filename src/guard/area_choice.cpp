// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/area_choice.h"

#include <algorithm>
#include <set>

#include "lang/normalize.h"

namespace vp::guard {

namespace {

// Visits each area not marked removed, passing its definition index and area index. The area index
// counts removed areas too, so it stays the area's own position in areas.
template <typename F>
void each_area(const Package& package, F f) {
  const auto& defs = package.definitions();
  for (size_t d = 0; d < defs.size(); ++d) {
    const auto& areas = defs[d].program->program().areas;
    for (size_t i = 0; i < areas.size(); ++i)
      if (!areas[i].removed) f(AreaItem{static_cast<int32_t>(d), static_cast<int32_t>(i), areas[i].full_name, defs[d].path, true}, areas[i]);
  }
}

// Compares the names after upper, so letter case does not count.
bool contains(const std::vector<std::string>& ids, const std::string& name) {
  const std::string u = upper(name);
  return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return upper(id) == u; });
}

}  // namespace

std::vector<AreaRow> area_rows(const Package& package) {
  std::vector<AreaRow> out;
  each_area(package, [&](const AreaItem&, const t_area& a) {
    AreaRow r{upper(a.name), a.full_name, a.filter, a.checked != 0, true};
    for (const t_variable& v : a.vars)
      if (upper(v.name) == "APPFILTER_VISIBLE") r.installed = v.value != "0";
    out.push_back(std::move(r));
  });
  return out;
}

std::vector<std::string> unknown_area_ids(const Package& package, const std::vector<std::string>& ids) {
  std::set<std::string> known;
  each_area(package, [&](const AreaItem&, const t_area& a) { known.insert(upper(a.name)); });
  std::vector<std::string> out;
  // Returns the ids as given, in their order, with duplicates kept.
  for (const std::string& id : ids)
    if (!known.count(upper(id))) out.push_back(id);
  return out;
}

std::vector<std::string> choose_only(Package& package, const std::vector<std::string>& ids) {
  std::vector<AreaItem> items;
  std::vector<bool> wanted;
  // Every area is gathered before the first set_checked call, so no ONCHECK runs while the areas
  // are being walked.
  each_area(package, [&](const AreaItem& item, const t_area& a) {
    items.push_back(item);
    wanted.push_back(contains(ids, a.name));
  });
  std::vector<std::string> refused;
  for (size_t i = 0; i < items.size(); ++i) {
    const bool now = package.set_checked(items[i], wanted[i]);
    // A refusal shows as a wanted area that is still unticked after set_checked. The area's own
    // name is reported in upper case, not the id as given.
    if (wanted[i] && !now) refused.push_back(upper(package.area_of(items[i]).name));
  }
  return refused;
}

std::vector<std::string> set_marks(Package& package, const std::vector<std::string>& check,
                                   const std::vector<std::string>& uncheck) {
  std::vector<AreaItem> items;
  std::vector<int> change;  // 1 tick, -1 clear, 0 leave
  each_area(package, [&](const AreaItem& item, const t_area& a) {
    items.push_back(item);
    change.push_back(contains(uncheck, a.name) ? -1 : contains(check, a.name) ? 1 : 0);
  });
  std::vector<std::string> refused;
  for (size_t i = 0; i < items.size(); ++i) {
    // Areas named in neither list keep their mark; set_checked is not called for them.
    if (change[i] == 0) continue;
    const bool now = package.set_checked(items[i], change[i] > 0);
    // Only refused ticks are reported; a clear that does not take is not.
    if (change[i] > 0 && !now) refused.push_back(upper(package.area_of(items[i]).name));
  }
  return refused;
}

}  // namespace vp::guard
