// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/guard_texts.h"

#include <iterator>

#include "common/texts.h"

namespace vp::guard {

namespace {

// Each key with its default text; guard_run.cpp fills the %s placeholders with with_value.
constexpr KeyDefault kGuardKeys[] = {
    {"GUARD_DEFFILEERROR", "*Definition file left out, it could not be read:"},
    {"GUARD_LINE", "*line"},
    {"GUARD_NOTHINGCHECKED", "*No sensitive area is checked in the definition files: nothing to erase."},
    {"GUARD_UNKNOWN_AREA", "*No area has the id %s (purgo /P --list lists the areas): nothing was run."},
    {"GUARD_AREA_REFUSED", "*The area %s refused to be checked: nothing was run."},
    {"GUARD_SYNCSTOPPED", "*The definition files could not all be brought up to date:"},
};

}  // namespace

// Resolved by table_text against kGuardKeys in the kGuardSection section.
std::string guard_text(std::string_view key) { return table_text(kGuardKeys, kGuardSection, key); }

// A copy of the whole table, in its order.
std::vector<KeyDefault> guard_text_keys() { return {std::begin(kGuardKeys), std::end(kGuardKeys)}; }

}  // namespace vp::guard
