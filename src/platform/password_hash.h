// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Entry passwords, kept only as salted, deliberately slow hashes (yescrypt
// from the system's libcrypt): a copy of the stored value does not give the
// password away, and guessing costs time per guess.
#include <optional>
#include <string>

namespace vp {

// The stored form of `password` ("$y$..."), with a fresh random salt;
// nothing when the library cannot make one.
std::optional<std::string> hash_password(const std::string& password);

// True when `password` gives `stored` (a value hash_password made). Any
// other stored form (an old unsalted digest) never matches.
bool verify_password(const std::string& password, const std::string& stored);

// True when `stored` is of the form hash_password writes.
bool is_password_hash(const std::string& stored);

}  // namespace vp
