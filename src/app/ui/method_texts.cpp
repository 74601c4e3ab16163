// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/method_texts.h"

#include "common/texts.h"

namespace vp::purgo {

namespace {

// Each entry pairs a text key of the security-level window with the default text that
// security_text hands to table_text, together with kSecurityLevelSection, for looking the key up.
constexpr KeyDefault kSecurityKeys[] = {
    {"Securitylevel_Caption", "*Security Level (Wipe Method)"},
    {"Securitylevel_List", "*Erase methods"},
    {"Securitylevel_NormalCompressedDrives", "*for normal & compressed drives"},
    {"Securitylevel_NormalDrives", "*for normal drives"},
    {"Securitylevel_Securitytext", "*Security Level: "},
    {"Securitylevel_SoftwareRecovertext", "*Stops software recovery (unerase) tools: "},
    {"Securitylevel_HardWareRecovertext", "*Stops recovery via hardware tools: "},
    {"Securitylevel_CompressedDivestext", "*Works with compressed drives: "},
    {"Securitylevel_Yes", "*YES"},
    {"Securitylevel_No", "*NO"},
    {"Securitylevel_Low", "*LOW"},
    {"Securitylevel_Normal", "*NORMAL"},
    {"Securitylevel_High", "*HIGH"},
    {"Securitylevel_Unknown", "*Unknown"},
    {"Securitylevel_Builtin", "*A built-in method: it cannot be edited or deleted."},
    {"Securitylevel_Refused", "*Not loaded: %s"},
    {"Securitylevel_New", "*&New Method..."},
    {"Securitylevel_Edit", "*&Edit Method..."},
    {"Securitylevel_Delete", "*&Delete Method"},
    {"Securitylevel_OK", "*OK"},
    {"Securitylevel_Cancel", "*Cancel"},
    {"Securitylevel_SaveCaption", "*Save Method As"},
    {"Securitylevel_DeleteFailed", "*The method file %s cannot be deleted: %s"},
};

// Keys and defaults for the method editor and its character table, looked up under
// kNewMethodSection. The two tabs, the pass options and the character table each draw their texts
// from here.
constexpr KeyDefault kNewMethodKeys[] = {
    {"Caption", "*Define Wipe method"},
    {"PageNameDescription_named", "*New method"},
    {"PageNameDescription_descriptiond", "*No description is available"},
    {"TabNameDescription", "*Name/Description"},
    {"TabMethod", "*Method"},
    {"PageNameDescription_Name", "*Name:"},
    {"PageNameDescription_Description", "*Description:"},
    {"PageNameDescription_Security", "*Security level:"},
    {"PageNameDescription_Soft", "*Stops software recovery:"},
    {"PageNameDescription_Hard", "*Stops hardware recovery:"},
    {"PageNameDescription_Compressed", "*Works with compressed drives:"},
    {"PageMethod_Count", "*Number of passes:"},
    {"PageMethod_Passes", "*Passes"},
    {"PageMethod_Pass", "*pass "},
    {"PageMethod_Byte", "*A &byte pattern"},
    {"PageMethod_Text", "*A &text pattern"},
    {"PageMethod_Random", "*&Random bytes between"},
    {"PageMethod_RandomChar", "*A random &character between"},
    {"PageMethod_Complement", "*Last pass complement"},
    {"PageMethod_And", "*and"},
    {"PageMethod_Table", "*..."},
    {"PageMethod_TableHint", "*Choose from the character table"},
    {"PageMethod_Check", "*Check &Wipe"},
    {"PageMethod_Shuffle", "*Shuffle passes between pass"},
    {"OK", "*OK"},
    {"Cancel", "*Cancel"},
    {"CharTable_Caption", "*Character Table"},
    {"CharTable_Table", "*Characters"},
};

}  // namespace

// Both lookups go through table_text with their own table and section, so a key is only found in
// the table of the window that uses it.
std::string security_text(std::string_view key) { return table_text(kSecurityKeys, kSecurityLevelSection, key); }
std::string new_method_text(std::string_view key) { return table_text(kNewMethodKeys, kNewMethodSection, key); }
// These spans expose the same arrays that the lookups use, so a check that lists keys sees exactly
// what security_text and new_method_text can return.
std::span<const KeyDefault> security_text_keys() { return kSecurityKeys; }
std::span<const KeyDefault> new_method_text_keys() { return kNewMethodKeys; }

}  // namespace vp::purgo
