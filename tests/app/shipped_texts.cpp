// The entries and messages a test looks at carry the shipped English texts,
// as the built purgo shows them: this process loads the same language file.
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
