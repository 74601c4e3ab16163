// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame every export of the helper library shares: the parameter-count
// rule, copies of the parameters of exactly their length, and the one
// module-wide result string that the result block points into until the
// next call.
#include <cstdint>
#include <string>
#include <vector>

#include "lang/dll_abi.h"

namespace vp::helper {

using Params = std::vector<std::string>;

// Accepted parameter counts: [min, max], max < 0 for no upper bound.
struct CountRule {
  int min = 0;
  int max = -1;
};
constexpr CountRule exactly(int n) { return {n, n}; }
constexpr CountRule at_least(int n) { return {n, -1}; }
constexpr CountRule any_count() { return {0, -1}; }
constexpr CountRule at_most(int n) { return {0, n}; }

bool count_fits(CountRule rule, int32_t last_index);

// Copies the parameter entries; an entry with a length of 0 or below, or
// without bytes, is an empty string.
Params copy_params(int32_t last_index, const DllParam* params);

// Stores `text` as the module's result and points the block at it (a null
// pointer and length 0 when it is empty).
void set_result(DllResult* result, std::string text);

// The module's result string as the last call left it.
const std::string& module_result();

using ExportBody = std::string (*)(const Params&);

// Count check, copies, body, result. When the count does not fit the result
// is empty and the body does not run. An exception of the body reaches the
// caller with the result already set to empty, so that the caller's report
// is all that happens.
void run_export(int32_t last_index, const DllParam* params, DllResult* result, CountRule rule,
                ExportBody body);

// An export that tells the run of work it left undone: the body gets the
// sink the call came with (null in handler runs and outside a run).
using ReportingExportBody = std::string (*)(PurgoMsg* sink, const Params&);
void run_export(PurgoMsg* sink, int32_t last_index, const DllParam* params, DllResult* result, CountRule rule,
                ReportingExportBody body);

// What an export does beyond answering: every export says it where it is
// declared (the macros below take it), so that a preview can call what only
// reads and refuse the rest. The declarations are collected while the
// library loads and answered by the export kExportEffectQuery (dll_abi.h).
struct ExportEffect {
  ExportEffectKind kind = ExportEffectKind::kChanges;
  const char* twin = nullptr;  // kChanges: the export that counts instead, or null
};
constexpr ExportEffect reads() { return {ExportEffectKind::kReads, nullptr}; }
constexpr ExportEffect changes() { return {ExportEffectKind::kChanges, nullptr}; }
// Changes something; `twin` (an export that reads only, with the same
// parameters and answers) tells a preview what it would change.
constexpr ExportEffect counted_by(const char* twin) { return {ExportEffectKind::kChanges, twin}; }
// Only tells the user something (its first parameter); a preview lists the
// text instead of opening a window.
constexpr ExportEffect tells() { return {ExportEffectKind::kTells, nullptr}; }

struct EffectDeclaration {
  EffectDeclaration(const char* name, ExportEffect effect);
};

// The declared effect of `name`; nothing for a name no macro declared.
const ExportEffect* declared_effect(const std::string& name);
// The answer of kExportEffectQuery for `name`.
std::string effect_answer(const std::string& name);

}  // namespace vp::helper

// One export of the RUNDLL shape under its own name, with its effect.
#define VP_HELPER_EXPORT(NAME, EFFECT, RULE, BODY)                                          \
  static const vp::helper::EffectDeclaration vp_effect_of_##NAME{#NAME, vp::helper::EFFECT}; \
  extern "C" __attribute__((visibility("default"))) void NAME(                              \
      vp::PurgoMsg*, int32_t last_index, const vp::DllParam* params, vp::DllResult* result) { \
    vp::helper::run_export(last_index, params, result, RULE, BODY);                         \
  }

// The same with the sink handed to the body.
#define VP_HELPER_REPORTING_EXPORT(NAME, EFFECT, RULE, BODY)                                      \
  static const vp::helper::EffectDeclaration vp_effect_of_##NAME{#NAME, vp::helper::EFFECT};       \
  extern "C" __attribute__((visibility("default"))) void NAME(                                    \
      vp::PurgoMsg* sink, int32_t last_index, const vp::DllParam* params, vp::DllResult* result) { \
    vp::helper::run_export(sink, last_index, params, result, RULE, BODY);                         \
  }
