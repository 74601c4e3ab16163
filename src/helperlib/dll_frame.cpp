// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/dll_frame.h"

#include <climits>
#include <map>

#include "helperlib/helper_texts.h"

namespace vp::helper {

namespace {
// The one result of the module. Each `set_result` replaces it, so the pointer handed out by one
// call is only good until the next call.
std::string& result_store() {
  static std::string result;
  return result;
}
}  // namespace

bool count_fits(CountRule rule, int32_t last_index) {
  // A `last_index` of -1 means no parameters. The count is widened to 64 bits so that INT32_MAX +
  // 1 cannot overflow. Example: at_least(2) with a last index of 1 gives a count of 2, which fits.
  if (last_index < -1) return false;
  const int64_t count = static_cast<int64_t>(last_index) + 1;
  if (count < rule.min) return false;
  return rule.max < 0 || count <= rule.max;
}

Params copy_params(int32_t last_index, const DllParam* params) {
  Params out;
  if (last_index < 0 || params == nullptr) return out;
  out.reserve(static_cast<size_t>(last_index) + 1);
  for (int32_t i = 0; i <= last_index; ++i) {
    const DllParam& p = params[i];
    // A missing entry still takes its place in the list, so index i always matches params[i].
    if (p.length <= 0 || p.data == nullptr) {
      out.emplace_back();
    } else {
      out.emplace_back(p.data, static_cast<size_t>(p.length));
    }
  }
  return out;
}

void set_result(DllResult* result, std::string text) {
  std::string& store = result_store();
  // A result longer than the block can announce is cut at what it can.
  if (text.size() > static_cast<size_t>(INT32_MAX)) text.resize(static_cast<size_t>(INT32_MAX));
  store = std::move(text);
  // The text is stored even without a block, so `module_result` still sees it.
  if (result == nullptr) return;
  result->length = static_cast<int32_t>(store.size());
  result->data = store.empty() ? nullptr : store.data();
}

const std::string& module_result() { return result_store(); }

namespace {
// The frame's first part: the library's texts, the result cleared, the
// count checked. A count above zero without entries is a caller that cannot
// be read: treated like a count that does not fit.
bool call_fits(int32_t last_index, const DllParam* params, DllResult* result, CountRule rule) {
  // The result is cleared before the count check, so a refused call or a body that throws leaves
  // an empty result.
  load_helper_language();
  set_result(result, {});
  return count_fits(rule, last_index) && (last_index < 0 || params != nullptr);
}
}  // namespace

void run_export(int32_t last_index, const DllParam* params, DllResult* result, CountRule rule,
                ExportBody body) {
  // The body gets copies, never the caller's buffers.
  if (call_fits(last_index, params, result, rule)) set_result(result, body(copy_params(last_index, params)));
}

void run_export(PurgoMsg* sink, int32_t last_index, const DllParam* params, DllResult* result, CountRule rule,
                ReportingExportBody body) {
  if (call_fits(last_index, params, result, rule)) set_result(result, body(sink, copy_params(last_index, params)));
}

namespace {
std::map<std::string, ExportEffect>& effects() {
  static std::map<std::string, ExportEffect> table;
  return table;
}
}  // namespace

// Runs while the library loads, once for each macro use; a second declaration of the same name
// replaces the first.
EffectDeclaration::EffectDeclaration(const char* name, ExportEffect effect) { effects()[name] = effect; }

const ExportEffect* declared_effect(const std::string& name) {
  auto it = effects().find(name);
  return it == effects().end() ? nullptr : &it->second;
}

std::string effect_answer(const std::string& name) {
  const ExportEffect* e = declared_effect(name);
  if (e == nullptr) return {};
  // kChanges leaves the switch; a twin follows after one space, as in "CHANGES name". An
  // undeclared name gets "".
  switch (e->kind) {
    case ExportEffectKind::kReads: return "READS";
    case ExportEffectKind::kTells: return "TELLS";
    case ExportEffectKind::kChanges: break;
  }
  return e->twin == nullptr ? "CHANGES" : std::string("CHANGES ") + e->twin;
}

}  // namespace vp::helper
