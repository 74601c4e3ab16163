// The end-to-end cases run the built silent, which loads the shipped
// language file; this process loads the same file, so that the texts a test
// looks up are the very texts silent writes.
#include <gtest/gtest.h>

#include <string>

#include "common/language_load.h"
#include "common/string_table.h"

namespace {

class ShippedTexts : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string path = std::string(VP_SHARE_DIR) + "/language.lng";
    vp::LanguageLoad load = vp::load_language_file(path, vp::string_table(), vp::LanguageRetry{1, {}});
    ASSERT_TRUE(load.loaded()) << load.notice();
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new ShippedTexts);

}  // namespace
