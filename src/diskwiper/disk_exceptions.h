// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk wiper's failures: one class tree. The class decides what the user
// is shown (a category text); the message is the diagnostic for except.log.
// Every construction records the system's last error and, when the
// exception log is switched on (MKLOG.INI beside the program), appends one
// line to it.
#include <stdexcept>
#include <string>

namespace vp::disk {

class XException : public std::runtime_error {
 public:
  explicit XException(const std::string& message, int last_error = -1);
  int fLastError = 0;
  std::string fSysErrorMsg;
  // The class name, which picks the category text shown to the user.
  virtual const char* class_name() const { return "XException"; }
};

#define VP_DISK_EXCEPTION(Name, Base)                                                  \
  class Name : public Base {                                                           \
   public:                                                                             \
    using Base::Base;                                                                  \
    const char* class_name() const override { return #Name; }                          \
  };

VP_DISK_EXCEPTION(XUserIntervention, XException)
VP_DISK_EXCEPTION(XAbort, XUserIntervention)
VP_DISK_EXCEPTION(XGenericError, XException)
VP_DISK_EXCEPTION(XDiskIO, XGenericError)
VP_DISK_EXCEPTION(XPrepareToRetry, XDiskIO)
VP_DISK_EXCEPTION(XReadFile, XDiskIO)
VP_DISK_EXCEPTION(XWriteFile, XDiskIO)
VP_DISK_EXCEPTION(XVerify, XDiskIO)
VP_DISK_EXCEPTION(XGeometryError, XDiskIO)
VP_DISK_EXCEPTION(XFormatError, XDiskIO)
VP_DISK_EXCEPTION(XNoDisk, XDiskIO)
VP_DISK_EXCEPTION(XCdDvdIOError, XDiskIO)
VP_DISK_EXCEPTION(XPrepareToWriteFailed, XCdDvdIOError)
VP_DISK_EXCEPTION(XNotErasable, XCdDvdIOError)
VP_DISK_EXCEPTION(XBlankFailed, XCdDvdIOError)
VP_DISK_EXCEPTION(XNotOpened, XGenericError)
VP_DISK_EXCEPTION(XSystemCall, XGenericError)
VP_DISK_EXCEPTION(XDeviceIOControl, XSystemCall)
VP_DISK_EXCEPTION(XUnLock, XSystemCall)
VP_DISK_EXCEPTION(XDisMount, XSystemCall)
VP_DISK_EXCEPTION(Xlock, XSystemCall)
VP_DISK_EXCEPTION(XNTCreateFile, XSystemCall)
VP_DISK_EXCEPTION(XCompatibility, XGenericError)
VP_DISK_EXCEPTION(XDetecting, XGenericError)
VP_DISK_EXCEPTION(XSecurityError, XException)
VP_DISK_EXCEPTION(XReadOnly, XSecurityError)
VP_DISK_EXCEPTION(XRegistryException, XException)

#undef VP_DISK_EXCEPTION

// Switches the exception log on: `path` is created empty now, and every
// later construction appends "<time> : message". An empty path switches it off.
void set_exception_log(const std::string& path);
// Writes one line to the exception log (when on); errors are ignored.
void log_exception_line(const std::string& message);

}  // namespace vp::disk
