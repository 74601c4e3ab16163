// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a definition file for its dialogs: every EXTERNAL component's
// library class is bound while the file is read (a missing one stops the
// reading with code 45), and a file that does not read is reported with its
// path and line.
#include <memory>
#include <string>

#include "lang/interp.h"

namespace vp {
class DllLoader;
}

namespace vp::dialogs {

struct DefinitionLoad {
  std::unique_ptr<Interpreter> interp;  // set when the file read
  std::string problem;                  // "<path>:<line>: <what is wrong>" otherwise
};

// `loader` binds XCLASS specs; null accepts every spec (the components then
// stay empty when the dialog is built).
DefinitionLoad load_definition(const std::string& path, DllLoader* loader);

}  // namespace vp::dialogs
