// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Result codes of the definition language: reading, resolving and running a
// program share one numbering, so a caller that shows "error N in line L"
// needs only this table. The texts are the string table's "_ERRORS_" + N
// (vp::interp_error_text).
#include <cstdint>

namespace vp {

enum InterpCode : int32_t {
  kErrCannotOpen = -1,
  kErrNone = 0,
  kErrUnrecognizedCommand = 1,
  kErrAreaExpected = 2,
  kErrAreaNameExpected = 3,
  kErrTargetExpected = 4,
  kErrTargetNameExpected = 5,
  kErrCloseParenExpected = 6,
  kErrParameterExpected = 7,
  kErrInvalidIdentifier = 8,
  kErrConstantMustBeString = 9,
  kErrUnterminatedString = 10,
  kErrCommaExpected = 11,
  kErrEndTargetExpected = 12,
  kErrEndMainExpected = 13,
  kErrEndAreaExpected = 14,
  kErrEndDescriptorExpected = 15,
  kErrUnknownDescriptorKeyword = 16,  // no check raises it
  kErrTooManyDescriptorEntries = 17,  // no check raises it
  kErrInvalidFormat = 18,             // no check raises it
  kErrStringExpected = 19,
  kErrColonExpected = 20,
  kErrEndCheckExpected = 21,  // no check raises it
  kErrEndRadioExpected = 22,  // no check raises it
  kErrUndeclaredIdentifier = 23,
  kErrSyntax = 24,
  kErrParametersExpected = 25,
  kErrSwitchExpected = 26,
  kErrCaseExpected = 27,
  kErrUndeclaredLabel = 28,
  kErrUndeclaredTarget = 29,
  kErrUndeclaredArea = 30,
  kErrEndSwitchExpected = 31,
  kErrUndefinedArea = 32,
  kErrInvalidNumber = 33,
  kErrEndExpected = 34,
  kErrTooManyDescriptors = 35,
  kErrUndefinedTarget = 36,
  kErrTargetTypeExpected = 37,  // never reached: 7 comes first
  kErrExportedTargetCall = 38,
  kErrCannotExecuteArea = 39,
  kErrTerminatedNormally = 40,
  kErrWrongCode = 41,
  kErrVariableHandling = 42,
  kErrTooFewParameters = 43,
  kErrTooManyParameters = 44,
  kErrExternalComponent = 45,
};

inline constexpr int32_t kInterpCodeFirst = -1;
inline constexpr int32_t kInterpCodeLast = 45;

}  // namespace vp
