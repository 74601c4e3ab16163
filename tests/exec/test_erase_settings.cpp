// SPDX-License-Identifier: GPL-3.0-or-later
// The job options erasing reads, as the executor hands them to the engine.
#include "exec/erase_settings.h"

#include <gtest/gtest.h>

#include "lang/options.h"

namespace vp {
namespace {

TEST(EraseSettings, AnInvalidExcludeMaskStopsTheJobInsteadOfBeingSkipped) {
  JobOptions o;
  o.exclude = "*.doc;[a-";
  std::string bad;
  EXPECT_FALSE(settings_from_options(o, &bad).has_value());
  EXPECT_EQ(bad, "[a-");
  o.exclude = "*.doc; *.xls";
  auto s = settings_from_options(o);
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->exclude.matches("/srv/u/A.DOC"));
  EXPECT_EQ(s->buffer_size, 524800u);
}

}  // namespace
}  // namespace vp
