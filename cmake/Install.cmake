# What `cmake --install` puts under the prefix, and the Debian package (`cpack -G DEB`):
#   games/tessaly, games/tessaly-demo      the program and the demo's launcher
#   bin/tessaly-pack                       the packer
#   share/games/tessaly/demo               the packed demo, owned by root in a system
#                                          install: its saves go to the player's folders
#   share/applications, share/icons, share/metainfo, share/man, share/doc/tessaly
include(GNUInstallDirs)

set(TESSALY_INSTALL_GAMESDIR games CACHE STRING "Folder of the game programs, under the prefix")
set(TESSALY_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATADIR}/games/tessaly CACHE STRING
    "Folder of the installed games, under the prefix")
# No licence has been chosen for the project yet; the package says so (LicenseRef).
set(TESSALY_PROJECT_LICENSE LicenseRef-proprietary CACHE STRING "SPDX licence of the project")
# The package's maintainer, also named in its changelog: set the team's real address here.
set(TESSALY_MAINTAINER "Tessaly developers <dev@tessaly.example.org>" CACHE STRING "Maintainer of the Debian package")
set(TESSALY_APP_ID org.tessaly.Tessaly)

set(dist_in ${PROJECT_SOURCE_DIR}/dist)
set(dist_out ${CMAKE_BINARY_DIR}/dist)

# A copy of the demo that no run has touched (the build's own copy collects saves).
add_custom_command(
  OUTPUT ${dist_out}/demo/data/game.dat
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist_out}/demo
  COMMAND tessaly-pack ${PROJECT_SOURCE_DIR}/games/demo ${dist_out}/demo
  DEPENDS tessaly-pack demo_game ${CMAKE_BINARY_DIR}/games/demo/data/game.dat
  COMMENT "Packing the demo game for installing"
  VERBATIM)

# The launcher finds the program and the demo from its own place, so the same script
# serves any prefix and the package.
file(RELATIVE_PATH TESSALY_DEMO_FROM_LAUNCHER /${TESSALY_INSTALL_GAMESDIR} /${TESSALY_INSTALL_GAMEDATADIR}/demo)
configure_file(${dist_in}/tessaly-demo.in ${dist_out}/tessaly-demo @ONLY)
configure_file(${dist_in}/${TESSALY_APP_ID}.metainfo.xml.in ${dist_out}/${TESSALY_APP_ID}.metainfo.xml @ONLY)

# Manual pages and the Debian changelog go compressed, as Debian keeps them.
set(compressed)
foreach(page tessaly.6 tessaly-pack.1)
  configure_file(${dist_in}/man/${page}.in ${dist_out}/man/${page} @ONLY)
  list(APPEND compressed ${dist_out}/man/${page})
endforeach()
configure_file(${dist_in}/debian/changelog.in ${dist_out}/changelog.Debian @ONLY)
list(APPEND compressed ${dist_out}/changelog.Debian)
set(gzipped)
foreach(file ${compressed})
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND gzipped ${file}.gz)
endforeach()
file(CREATE_LINK tessaly.6.gz ${dist_out}/man/tessaly-demo.6.gz SYMBOLIC)
add_custom_target(install_files ALL DEPENDS ${dist_out}/demo/data/game.dat ${gzipped})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(executable_permissions
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tessaly DESTINATION ${TESSALY_INSTALL_GAMESDIR})
install(TARGETS tessaly-pack DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${dist_out}/tessaly-demo DESTINATION ${TESSALY_INSTALL_GAMESDIR} PERMISSIONS ${executable_permissions})
install(DIRECTORY ${dist_out}/demo DESTINATION ${TESSALY_INSTALL_GAMEDATADIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${dist_in}/${TESSALY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist_out}/${TESSALY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dist_in}/icons/tessaly.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TESSALY_APP_ID}.svg)
foreach(size 48 128 256)
  install(FILES ${dist_in}/icons/tessaly-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TESSALY_APP_ID}.png)
endforeach()
install(FILES ${dist_out}/man/tessaly.6.gz ${dist_out}/man/tessaly-demo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${dist_out}/man/tessaly-pack.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${dist_in}/debian/copyright ${dist_out}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "The Tessaly developers")
set(CPACK_PACKAGE_CONTACT "${TESSALY_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runtime for Tessaly point-and-click adventure games")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaly plays point-and-click adventure games made with the Tessaly engine's
editor: rooms, characters who walk and talk, inventories, dialogues, music,
sound and screen effects. Games authored on Windows run unchanged.
.
The package holds the program, the game packer tessaly-pack (which builds a
game folder from readable sources) and a small demo adventure, started by
tessaly-demo or from the desktop menu. Installed games keep their saved games
and settings in the player's own folders.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found among the linked libraries: OpenGL and EGL (SDL
# opens them), the Mesa drivers (headless runs draw with llvmpipe) and the fonts the
# packer renders by default.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libgl1-mesa-dri, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The installed copy plays its demo (a few seconds; the package's own check, which
# builds the .deb and runs lintian, is scripts/test-package.sh).
if(TESSALY_TESTS)
  enable_testing()
  add_test(NAME install_plays_demo
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/test-install.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
endif()
