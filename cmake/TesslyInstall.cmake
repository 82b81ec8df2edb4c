# The Linux install: `cmake --install` (or the Debian package, scripts/package-deb.sh)
# puts the program in the usual places:
#   bin/tessly                       the executable
#   share/tessly/                    its read-only files, found there when they
#                                    are not beside the executable
#   share/applications/              the menu entry
#   share/icons/hicolor/NxN/apps/    the icon, 16 to 256 px, made from favicon.ico
#   share/metainfo/                  the AppStream metadata
#   share/man/man1/tessly.1.gz       the manual page
#   share/doc/tessly/                copyright and changelog
# The writable files then go to the user's data folder (~/.local/share/Tessly).
include(GNUInstallDirs)

install(TARGETS Tessly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The build's program folder keeps the name Tessly; the installed command is
# lower case, as commands are.
install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Tessly\"
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessly\")")

set(tessly_share ${CMAKE_INSTALL_DATADIR}/tessly)
install(FILES ${CMAKE_SOURCE_DIR}/resources/favicon.ico ${CMAKE_SOURCE_DIR}/resources/introduction.md
  DESTINATION ${tessly_share})
# The system's own bundle, kept up to date by ca-certificates.
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${tessly_share}\")
  file(CREATE_LINK /etc/ssl/certs/ca-certificates.crt
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${tessly_share}/cacert.pem\" SYMBOLIC)")

install(FILES ${CMAKE_SOURCE_DIR}/resources/app.tessly.Tessly.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/app.tessly.Tessly.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/tessly-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tessly.png)
endforeach()

# Debian wants the changelog compressed without a time stamp.
set(tessly_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${tessly_changelog}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/debian/changelog > ${tessly_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog VERBATIM)
add_custom_target(tessly_changelog ALL DEPENDS ${tessly_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${tessly_changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessly)

# The manual page, compressed the same way.
set(tessly_man ${CMAKE_CURRENT_BINARY_DIR}/tessly.1.gz)
add_custom_command(OUTPUT ${tessly_man}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/man/tessly.1 > ${tessly_man}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/tessly.1 VERBATIM)
add_custom_target(tessly_man ALL DEPENDS ${tessly_man})
install(FILES ${tessly_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package (cpack -G DEB): tessly_<version>_amd64.deb, its library
# dependencies read from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Tessly developers <dev@tessly.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop countdown board")
set(CPACK_PACKAGE_DESCRIPTION "Tessly shows named schedules as cards on a small tile that floats on the
desktop, each with its date and the days left, the nearest first. A main
window holds the settings and a tray icon brings it back.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tessly.app/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded when the first update check runs and libmd4c-html when the
# help is first opened, so shlibdeps sees neither;
# the CJK font draws the cards; the bundle is linked from ca-certificates;
# the xcb platform plugin is loaded, not linked; Qt's Chinese texts are read
# from Qt's translations folder. Qt's Wayland plugin is not asked for: on a
# Wayland session Tessly runs on XWayland, where the tile can stay on top and
# be placed; without XWayland it says it needs it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libcurl4, libmd4c-html0, ca-certificates, fonts-wqy-microhei, qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
