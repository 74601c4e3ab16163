// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the descriptor dialogs and the area editors with realistic contents
// on the current display and saves a picture of each into a folder: an
// options dialog with every kind of component, the standard area editor,
// the add-target wizard, the Add files dialog and its message when no
// folder was given, the Add registry entry dialog and the new-area dialog.
// scripts/window-shots.sh runs it.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/language_load.h"
#include "common/string_table.h"
#include "dialogs/definition_load.h"
#include "dialogs/descriptor_dialog.h"
#include "dialogs/descriptor_fixture.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/std_area_editor.h"
#include "dialogs/target_dialogs.h"
#include "support/gallery.h"
#include "lang/dll_call.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

int main(int argc, char** argv) {
  if (!vp::test::Gallery::usage_ok(argc, "dialog_gallery")) return 2;
  QApplication app(argc, argv);
  const vp::test::Gallery gallery(app, argc, argv);

  const std::string def_path = (std::filesystem::temp_directory_path() /
                                ("vp-dialog-gallery-" + std::to_string(QCoreApplication::applicationPid()) + ".def"))
                                   .string();
  vp::test::write_text(def_path, vp::test::kBrowserDefinition);
  vp::DllLoader loader = vp::DllLoader::standard();
  vp::dialogs::DefinitionLoad def = vp::dialogs::load_definition(def_path, &loader);
  std::filesystem::remove(def_path);
  if (!def.interp) {
    std::fprintf(stderr, "%s\n", def.problem.c_str());
    return 1;
  }
  vp::dialogs::DialogEnv env;
  env.loader = &loader;
  env.drives = [] { return std::vector<std::string>{"/", "/srv", "/media/backup-disk"}; };

  vp::dialogs::DescriptorDialog options(*def.interp, 0, env);
  options.save_variables();
  options.refresh();
  gallery.shot(options, "descriptor-dialog");

  vp::dialogs::StdAreaEditor standard(*def.interp, 1, env);
  gallery.shot(standard, "standard-editor");

  vp::dialogs::AddTargetDialog add_target;
  gallery.shot(add_target, "add-target");
  vp::dialogs::AddFilesDialog add_files(env);
  add_files.folder_edit()->setText("/srv/data/projects/2026/customer-archive/scans");
  gallery.shot(add_files, "add-files");
  vp::dialogs::AddRegDialog add_reg;
  add_reg.key_edit()->setText("HKEY_CURRENT_USER\\Software\\Example Viewer\\Recent File List");
  gallery.shot(add_reg, "add-registry");
  vp::dialogs::NewAreaDialog new_area;
  new_area.name_edit()->setText("Scanner drafts");
  gallery.shot(new_area, "new-area");
  // What the Add files dialog says when no folder was given.
  vp::ui::MessageDialog no_folder(vp::ui::from_bytes(vp::dialogs::dialog_text("ADDFILES_NOFOLDER")),
                                  vp::ui::MsgKind::error, vp::ui::kMsgOk, &add_files);
  gallery.shot(no_folder, "add-files-no-folder");
  return 0;
}
