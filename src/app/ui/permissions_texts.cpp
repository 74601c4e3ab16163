// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/permissions_texts.h"

#include "common/texts.h"

namespace vp::purgo {

namespace {

// Each key of the section paired with the text used when the language file has none;
// configurations_text looks keys up here and configurations_text_keys hands out this same table,
// so a key added here is also listed for the language checks.
constexpr KeyDefault kConfigurationsKeys[] = {
    {"PagePermission_Groups_NoGroup", "*<No group is set>"},
    {"PagePermission_Users_NoPermission", "*<No permissions are set>"},
    {"ConfigureUserGroups", "*Configure User Groups"},
    {"ConfigureUserPermissions", "*Configure User Permissions"},
    {"ConfigureGroup", "*Configure Group"},
    {"ConfigureGroupPermissions", "*Configure Group Permissions"},
    {"NewGroupNameCaption", "*Group Name"},
    {"EnterNewName", "*Please enter the new name:"},
    {"LabelAccount", "*Account:"},
    {"LabelType", "*Type:"},
    {"LabelGroups", "*Member of groups:"},
    {"LabelGroupName", "*&Group Name:"},
    {"LabelRights", "*&Permissions:"},
    {"LabelGroupList", "*&Groups:"},
    {"ButtonOK", "*OK"},
    {"ButtonCancel", "*Cancel"},
};

}  // namespace

std::string configurations_text(std::string_view key) {
  // Looks the key up in this table under kConfigurationsSection; what a key absent from the table
  // yields is up to table_text.
  return table_text(kConfigurationsKeys, kConfigurationsSection, key);
}
std::span<const KeyDefault> configurations_text_keys() { return kConfigurationsKeys; }

}  // namespace vp::purgo
