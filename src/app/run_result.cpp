// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_result.h"

#include <algorithm>

#include "common/json_text.h"

namespace vp::purgo {

namespace {

const char* kind_name(JobKind k) {
  switch (k) {
    case JobKind::privacy_guard:
      return "privacy_guard";
    case JobKind::erase_for_good:
      return "erase_for_good";
    case JobKind::erase_list:
      return "erase_list";
  }
  return "erase_list";
}

bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

std::string usable_silent_result(std::string text) {
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  // silent replaces its file whole at the end, so a file is either all of
  // a result or none; this only keeps a stranger's bytes out of ours.
  if (text.size() < 2 || text.front() != '{' || text.back() != '}' ||
      text.find("\"program\": \"silent\"") == std::string::npos)
    return {};
  return text;
}

std::string purgo_result_json(const PurgoResult& r) {
  // A job left running in stealth mode is not over: nothing is completed yet.
  const bool detached = std::any_of(r.jobs.begin(), r.jobs.end(), [](const JobResult& j) { return j.detached; });
  std::string out = "{\"program\":\"purgo\",\"exit_code\":" + std::to_string(r.exit_code) +
                    ",\"completed\":" + (r.exit_code == 0 && !detached ? "true" : "false") + ",\"messages\":[";
  for (std::size_t i = 0; i < r.messages.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, r.messages[i]);
  }
  out += "],\"jobs\":[";
  for (std::size_t i = 0; i < r.jobs.size(); ++i) {
    const JobResult& j = r.jobs[i];
    if (i) out += ',';
    out += "{\"kind\":\"";
    out += kind_name(j.kind);
    out += "\",\"exit_code\":" + std::to_string(j.exit_code) + ",\"detached\":" + (j.detached ? "true" : "false") +
           ",\"silent\":";
    const std::string silent = usable_silent_result(j.silent_json);
    out += silent.empty() ? "null" : silent;
    out += '}';
  }
  out += "]}\n";
  return out;
}

}  // namespace vp::purgo
