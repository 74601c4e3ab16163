// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Chromium's Preferences file (JSON) keeps, beside the person's settings,
// records the browser writes by itself about every site visited: how much
// the person engaged with it, whether media played, which client hints it
// asked for, and the like, each a map from site to record below
// profile.content_settings.exceptions. The settings a person chose there
// (a site allowed the camera, a zoom level) stay.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

// The maps of visit records that are emptied.
const std::vector<std::string_view>& site_record_maps();

enum class PrefsEdit {
  kEdited,     // `bytes` is the new file (also when nothing was there to take out)
  kNotJson,    // not a JSON object (or nested beyond any settings file): left whole
  kNotObject,  // the path to the maps holds something other than objects: left whole
};

// Takes the site records out of the Preferences text in `bytes`, in place.
// Everything else, the order of the keys included, is written back as it
// was read, in the compact form the browser writes. `removed_by` counts the
// records taken out per map.
PrefsEdit forget_site_records(std::string& bytes, std::map<std::string, int64_t>& removed_by);

}  // namespace vp::helper
