// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/status_texts.h"

#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {

namespace {

using StatusKey = KeyDefault;

// Same form as the start-up table: a key plus a "*"-marked default. Keys beginning with STATUS_
// are texts of silent itself, and keys beginning with CONTROL_ are the controller tool's output.
// StatusChannel::open appends the record name or the failure reason in parentheses to
// STATUS_RECORDEXISTS and STATUS_RECORDFAILED. StatusChannel::write_line appends the file path and
// the system message to STATUS_FILEFAILED.
constexpr StatusKey kStatusKeys[] = {
    // The product's own words for an abort by a controller, kept as they are.
    {"STATUS_EXTERNALABORT", "*The wiping process was aborted because the computer became active."},
    {"STATUS_RECORDFAILED", "*CreateSharedMem: Can't create file mapping"},
    {"STATUS_RECORDEXISTS", "*CreateSharedMem: ERROR_ALREADY_EXISTS"},
    {"STATUS_NORECORDNAME", "*External-control mode needs a STATUSSHAREDMEM: name for the status record."},
    {"STATUS_MAPPINGFAILED", "*TProgressDialog.FormCreate: Can't create file mapping "},
    {"STATUS_MAPPINGEXISTS", "*TProgressDialog.FormCreate: ERROR_ALREADY_EXISTS"},
    {"STATUS_FILEFAILED", "*The status file cannot be written, status lines are dropped:"},
    {"STATUS_FOREIGNMESSAGE", "*A control message from another user was refused (user id, process id):"},
    {"STATUS_BADMESSAGE", "*A malformed or unknown control message was ignored:"},
    {"STATUS_NOABORTSERVER", "*The network agent's stop requests cannot be received:"},
    {"STATUS_AGENTUNAVAILABLE", "*The network agent is not available: the run is stopped."},
    {"STATUS_AGENTLOST",
     "*The network agent did not answer: the run is stopped and the job runs again at the next log-on."},
    {"STATUS_PAUSED", "*Paused by a controller."},
    {"STATUS_RESUMED", "*Resumed."},
    {"CONTROL_USAGE",
     "*Usage: silentctl list | status RECORD-NAME [--file STATUS-FILE] [--follow] | pause PID | resume PID | "
     "abort PID | --help | --version"},
    {"CONTROL_NOSILENT", "*No running silent of this user with process id"},
    {"CONTROL_NORECORD", "*No status record of this user named"},
    {"CONTROL_SENT", "*Sent to silent"},
    {"CONTROL_SENDFAILED", "*Could not reach silent"},
    {"CONTROL_NONE", "*No silent of this user is running."},
    {"CONTROL_STATE", "*State:"},
    {"CONTROL_STAGE", "*Stage:"},
    {"CONTROL_OBJECT", "*Object:"},
    {"CONTROL_OPERATION", "*Operation:"},
    {"CONTROL_BYTES", "*Bytes written:"},
    {"CONTROL_ITEM", "*Item:"},
    {"CONTROL_OVERALL", "*Overall:"},
    {"CONTROL_WINDOW", "*Window handle:"},
    {"CONTROL_NOFILE", "*The status file cannot be read:"},
    {"CONTROL_STALE", "*stale: left by a silent that is no longer running"},
    {"CONTROL_RUNGONE", "*The silent that wrote this status record is no longer running (it ended without closing it):"},
};

}  // namespace

// Reads the same "SILENT" section as startup_text, so one section of a language file translates
// both tables. A key held by neither table throws UnknownTextKey.
std::string status_text(std::string_view key) { return table_text(kStatusKeys, "SILENT", key); }

// A copy of the full array in declaration order, for the language file's checks.
std::vector<KeyDefault> status_text_keys() { return {std::begin(kStatusKeys), std::end(kStatusKeys)}; }

}  // namespace vp
