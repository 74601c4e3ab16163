# SPDX-License-Identifier: GPL-3.0-or-later
# Where an installed system keeps each part (GNU install directories), and
# what the programs must know of it at run time. Included before src/, so
# that the compiled-in places and the install rules (install.cmake) agree.
include(GNUInstallDirs)

set(VP_PRODUCT_FOLDER velmar-purgo)
# Shipped data (methods, jobs, language.lng).
set(VP_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${VP_PRODUCT_FOLDER})
# The libraries the programs load by full path (libpurgodll.so, libbackup.so):
# a private folder, not the system's library path.
set(VP_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${VP_PRODUCT_FOLDER})
# The system-wide silent.ini. FULL: with the prefix /usr, GNUInstallDirs
# gives /etc here, not /usr/etc.
set(VP_INSTALL_FULL_CONFDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/${VP_PRODUCT_FOLDER})

# The programs find their shipped data at <program folder>/../share/velmar-purgo
# and nowhere else; another layout installs data they will not see.
file(RELATIVE_PATH vp_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})
if(NOT vp_data_from_bin STREQUAL "../share")
  message(WARNING "The programs look for their data in <bindir>/../share; with "
                  "CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR} and CMAKE_INSTALL_DATADIR="
                  "${CMAKE_INSTALL_DATADIR} an installed silent will not find it.")
endif()
# The private library folder as seen from the program folder, so that a
# tree installed under another prefix (DESTDIR, --prefix) still finds it.
file(RELATIVE_PATH VP_PRIVATE_LIBDIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/${VP_PRODUCT_FOLDER})

# Install rules for one target each; the rules of the existing targets and
# of the data are in install.cmake.
function(vp_install_programs)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  # The tests check every installed program's help, version, manual page
  # and README entry.
  set_property(GLOBAL APPEND PROPERTY VP_INSTALLED_PROGRAMS ${ARGN})
endfunction()

function(vp_install_private_libraries)
  install(TARGETS ${ARGN} LIBRARY DESTINATION ${VP_INSTALL_PRIVATE_LIBDIR} COMPONENT programs)
endfunction()
