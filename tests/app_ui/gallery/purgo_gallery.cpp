// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes purgo's Privacy Guard window adds to the program's own message
// dialog: the limited-account warning before a job and the refusal of the
// right; the question before the Trash is emptied; and the permissions page
// as root, as an administrator who is not root and as a limited account,
// with its dialogs. scripts/window-shots.sh runs it.
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/ui/erase_question.h"
#include "app/ui/permissions_page.h"
#include "app/ui/rights_dialogs.h"
#include "platform/registry.h"
#include "support/gallery.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

int main(int argc, char** argv) {
  // Exits with 2 before any QApplication is built when the gallery does not accept the argument
  // count.
  if (!vp::test::Gallery::usage_ok(argc, "purgo_gallery")) return 2;
  QApplication app(argc, argv);
  // The gallery is made after the QApplication because it takes the application along with the
  // arguments.
  const vp::test::Gallery gallery(app, argc, argv);
  using vp::purgo::fill;
  // The limited-account warning text is filled with the product title, then shown with only an OK
  // button.
  vp::ui::MessageDialog warning(
      vp::ui::from_bytes(fill(vp::purgo::message_text("msg_PrivacyWarning"), {vp::purgo::kProductTitle})),
      vp::ui::MsgKind::warning, vp::ui::kMsgOk);
  gallery.shot(warning, "purgo-guard-limited-account");
  vp::ui::MessageDialog refusal(vp::ui::from_bytes(vp::purgo::refusal_text(vp::purgo::kRightPrivacyGuard)),
                                vp::ui::MsgKind::information, vp::ui::kMsgOk);
  gallery.shot(refusal, "purgo-guard-refused");
  // The Trash question's text is given the product title twice. The returned object is used
  // through a pointer, so it is dereferenced for the shot.
  auto trash = vp::purgo::make_erase_question(fill(vp::purgo::message_text("msg_RecycleWarning"), {vp::purgo::kProductTitle, vp::purgo::kProductTitle}));
  gallery.shot(*trash, "purgo-trash-question");

  // The permissions, in a store of their own with a few accounts and groups.
  using namespace vp::purgo;
  // Both registry locations point at this temporary folder. The folder is removed when main
  // returns, so the accounts and groups below exist only for these shots.
  QTemporaryDir folder;
  vp::Registry registry(vp::RegistryLocation{folder.path().toStdString(), folder.path().toStdString()});
  Rights rights(registry);
  rights.set_permissions_on(true);
  // Group ids are ten-digit strings. Rights are stored as the decimal text of the OR'd right bits.
  rights.add_new_group("0000000001", "Cleaners", std::to_string(kRightFileErasing | kRightEraseDeletedData));
  rights.add_new_group("0000000002", "Auditors with a rather long group name",
                       std::to_string(kRightPrivacyGuard | kRightOptions | kRightScheduler));
  rights.add_new_user("ann", "", std::to_string(kRightFileErasing | kRightShellIntegration));
  // Ann belongs to both groups, so the pages can show her own rights alongside those her groups
  // give.
  rights.set_user_groups("ann", {"0000000001", "0000000002"});
  // Builds the facts for one page from three inputs: whether the viewer is root, whether they can
  // switch, and which account is viewing. Every page gets the same four login accounts and the
  // same draw result of 3.
  auto facts = [](bool root, bool can_switch, const std::string& account) {
    PermissionsPage::Facts f;
    f.account = account;
    f.root = root;
    f.can_switch = can_switch;
    f.accounts = [] {
      return std::vector<vp::LoginAccount>{{"root", "root", 0, true},
                                           {"ann", "Ann Example", 1001, false},
                                           {"bob", "Bob Builder", 1002, true},
                                           {"carla", "Carla Longname-Exampleton", 1003, false}};
    };
    f.draw = [] { return 3u; };
    return f;
  };
  auto page_shot = [&](PermissionsPage& page, const QString& name) {
    page.setWindowTitle(vp::ui::from_bytes(right_text("EnablePermissions")));
    // The page keeps its size hint but is never smaller than 640 by 400.
    page.resize(page.sizeHint().expandedTo(QSize(640, 400)));
    gallery.shot(page, name);
  };
  {
    PermissionsPage page(rights, facts(true, true, "root"));
    page_shot(page, "purgo-permissions-users");
    // Index 1 is the groups tab. The same page is shot again there.
    page.tabs()->setCurrentIndex(1);
    page_shot(page, "purgo-permissions-groups");
  }
  {
    // Bob is not root but can switch, which gives the administrator view.
    PermissionsPage page(rights, facts(false, true, "bob"));
    page_shot(page, "purgo-permissions-administrator");
  }
  {
    // Ann can neither switch nor act as root, which gives the limited view.
    PermissionsPage page(rights, facts(false, false, "ann"));
    page_shot(page, "purgo-permissions-limited");
  }
  // Permissions are turned off before the next page is built, so that page shows the same account
  // with permissions off.
  rights.set_permissions_on(false);
  {
    PermissionsPage page(rights, facts(false, false, "ann"));
    page_shot(page, "purgo-permissions-off");
  }
  const QString limited = vp::ui::from_bytes(right_text("LimitedUser"));
  // Ann is offered both groups, but only the first is passed as ticked.
  UserGroupsDialog groups("ann", limited, {{"0000000001", "Cleaners"}, {"0000000002", "Auditors with a rather long group name"}},
                          {"0000000001"}, true);
  gallery.shot(groups, "purgo-permissions-user-groups");
  UserPermissionsDialog own("ann", limited, "Cleaners, Auditors with a rather long group name",
                            kRightFileErasing | kRightShellIntegration, true);
  gallery.shot(own, "purgo-permissions-user-rights");
  GroupDialog group(vp::ui::from_bytes(right_text("NewGroupName")), 0);
  gallery.shot(group, "purgo-permissions-new-group");
  GroupPermissionsDialog group_rights("Cleaners", kRightFileErasing | kRightEraseDeletedData, false);
  gallery.shot(group_rights, "purgo-permissions-group-rights-read-only");
  GroupNameDialog rename(vp::ui::from_bytes(right_text("NewGroupName")));
  gallery.shot(rename, "purgo-permissions-rename-group");
  vp::ui::MessageDialog remove(vp::ui::from_bytes(message_text("msgConfirmGroupDeletion")) + "\n\nCleaners",
                               vp::ui::MsgKind::confirmation, vp::ui::kMsgYes | vp::ui::kMsgNo);
  // No is made the default, so pressing Enter on this question does not remove the group.
  remove.set_default(vp::ui::kMsgNo);
  gallery.shot(remove, "purgo-permissions-remove-group");
  return 0;
}
