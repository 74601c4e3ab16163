# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules (cmake --install, the Debian package). The layout follows
# install_dirs.cmake; the programs find each part from their own folder.
#
# A new program:  vp_install_programs(<target>) in its CMakeLists.txt (the
#                 functions are defined in install_dirs.cmake, before src/).
# A new library that a program loads at run time by full path:
#                 vp_install_private_libraries(<target>).
# Its manual page: the file in man/ (section from its suffix) is picked up
# by the glob below; its data: below data/ as for the methods.

vp_install_programs(silent silentctl purgo blankora purgo-search)
vp_install_private_libraries(purgodll)
if(TARGET backup)
  vp_install_private_libraries(backup)
endif()

# Shipped data: what build/share/velmar-purgo holds in a build tree.
# deffiles: the Privacy Guard's definition files, copied into each user's
# data folder at the first start of purgo.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/methods ${PROJECT_SOURCE_DIR}/data/jobs ${PROJECT_SOURCE_DIR}/data/deffiles
                  ${PROJECT_SOURCE_DIR}/data/schema
        DESTINATION ${VP_INSTALL_DATADIR} COMPONENT programs)
install(FILES ${VP_SHARE_DIR}/language.lng ${VP_SHARE_DIR}/language-de.lng DESTINATION ${VP_INSTALL_DATADIR}
        COMPONENT programs)

# The system-wide settings, with every key at its default.
install(FILES ${PROJECT_SOURCE_DIR}/data/config/silent.ini DESTINATION ${VP_INSTALL_FULL_CONFDIR}
        COMPONENT programs)

# Manual pages, each into the section its suffix names.
file(GLOB vp_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
foreach(page IN LISTS vp_man_pages)
  string(REGEX MATCH "[1-9]$" section ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT programs)
endforeach()

# The program's icon in the hicolor theme and the menu entries (purgo's
# opens the main window when it is given no file; the disk wiper's asks for
# the administrator's password through pkexec, then opens its wizard).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/velmar-purgo.desktop
              ${PROJECT_SOURCE_DIR}/data/desktop/velmar-purgo-privacy-guard.desktop
              ${PROJECT_SOURCE_DIR}/data/desktop/velmar-blankora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT programs)

# The software centres' description of the suite (AppStream) and the actions
# only an administrator may take, asked for with pkexec (polkit).
install(FILES ${PROJECT_SOURCE_DIR}/data/metainfo/com.velmar.purgo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/data/polkit/com.velmar.purgo.policy
        DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions COMPONENT programs)
