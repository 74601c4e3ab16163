// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent's exit codes. 0 only when every named item was erased; a controller
// that starts silent tells the kinds of failure apart by these codes.

namespace vp::exit_code {

inline constexpr int ok = 0;
// The external-control status record could not be created (kept at 1, as
// controllers have always seen it).
inline constexpr int status_record_failed = 1;
// The job script could not be read or run (interpreter error).
inline constexpr int script_error = 2;
// The job ran, but one or more named items were not erased.
inline constexpr int items_not_erased = 3;
// Stopped before the job was done: the user cancelled, a stealth run was told
// to give up, or the run was interrupted.
inline constexpr int aborted = 4;
// A method file has a format error.
inline constexpr int method_file_error = 5;
// The command line could not be used (an empty or overlong argument).
inline constexpr int bad_command_line = 6;
// Every named item was erased, but for some the old blocks were not
// overwritten in place (copy-on-write, shared or moved extents): copies of
// the old data may remain on the volume until its free space is wiped.
inline constexpr int data_may_remain = 7;
// Every named item was erased, but the log the job asked for could not be
// written.
inline constexpr int log_not_written = 8;
// The job named an erase method that is not installed: the items were erased
// with the built-in method instead, which may be weaker than the one asked
// for. Below 7 in precedence (the data is erased either way) and above 8 (an
// erase weaker than asked matters more than a missing log).
inline constexpr int method_missing = 9;
// Every named item was erased, but the run's own records in the registry
// store (the one that resumes the job after a crash, its registration)
// could not all be written or removed: after a crash the job may not
// resume, or it may run again at the next log-on. Last in precedence: the
// erase itself is done.
inline constexpr int records_not_written = 10;

}  // namespace vp::exit_code
