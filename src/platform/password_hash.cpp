// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/password_hash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace vp {

bool is_password_hash(const std::string& stored) { return stored.starts_with("$y$"); }

std::optional<std::string> hash_password(const std::string& password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // Zero cost: the library's default, which it raises as machines get faster.
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting)) return std::nullopt;
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(password.c_str(), setting, data.get());
  if (!out || out[0] == '*') return std::nullopt;
  return std::string(out);
}

bool verify_password(const std::string& password, const std::string& stored) {
  if (!is_password_hash(stored)) return false;
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(password.c_str(), stored.c_str(), data.get());
  if (!out || out[0] == '*') return false;
  const std::size_t n = std::strlen(out);
  if (n != stored.size()) return false;
  // Compared without an early exit, so the time taken tells nothing.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(out[i] ^ stored[i]);
  return diff == 0;
}

}  // namespace vp
