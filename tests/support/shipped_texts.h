// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loads the shipped English language file into this test process before any
// test runs, so that the texts a test looks up are the very texts the built
// programs it starts (silent, purgo) write. Include it from one source file
// of a test program.
#include <gtest/gtest.h>

#include <string>

#include "common/language_load.h"
#include "common/string_table.h"

namespace vp::test_support {

class ShippedTexts : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string path = std::string(VP_SHARE_DIR) + "/language.lng";
    vp::LanguageLoad load = vp::load_language_file(path, vp::string_table(), vp::LanguageRetry{1, {}});
    ASSERT_TRUE(load.loaded()) << load.notice();
  }
};

inline const auto* const shipped_texts_registered = ::testing::AddGlobalTestEnvironment(new ShippedTexts);

}  // namespace vp::test_support
