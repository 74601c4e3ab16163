// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the desktop's list of recent files with GLib's own GBookmarkFile,
// the code every GTK program records opened files with:
//   xbel_writer FILE URI NAME EXEC [URI NAME EXEC ...]
// Each triple: the application NAME (with its EXEC line) opened URI.
#include <glib.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: xbel_writer FILE URI NAME EXEC [URI NAME EXEC ...]\n");
    return 2;
  }
  GBookmarkFile* list = g_bookmark_file_new();
  for (int i = 2; i + 2 < argc; i += 3) {
    g_bookmark_file_add_application(list, argv[i], argv[i + 1], argv[i + 2]);
    g_bookmark_file_set_mime_type(list, argv[i], "application/octet-stream");
  }
  GError* error = nullptr;
  const gboolean written = g_bookmark_file_to_file(list, argv[1], &error);
  if (!written) {
    std::fprintf(stderr, "xbel_writer: %s\n", error->message);
    g_error_free(error);
  }
  g_bookmark_file_free(list);
  return written ? 0 : 1;
}
