# Install rules and the Debian package.
#
#   cmake --install build --prefix /usr        (or DESTDIR=... for a staging folder)
#   cd build && cpack -G DEB                     -> mountrix-remote_<version>-1_<arch>.deb
#
# The layout is fixed: the console looks for its program folder in ../share/mountrix-remote/
# relative to its own bin/ folder (system_init::programFolderOf), so bin/ and share/ are not
# taken from GNUInstallDirs' adjustable variables.

set(MR_LICENSE "LicenseRef-proprietary" CACHE STRING
    "SPDX licence expression of the program, for the metainfo and the package's copyright file")
set(MR_VENDOR "Mountrix Remote developers" CACHE STRING "Who makes the program")
set(MR_MAINTAINER "Mountrix Remote developers <maintainers@users.noreply.c-seed-41e5316d.example>"
    CACHE STRING "Maintainer field of the Debian package")
# Date of the release named by the project version (the metainfo's release entry), and the
# same moment as the Debian changelog writes it (RFC 2822).
set(MR_RELEASE_DATE "2026-12-15")
set(MR_RELEASE_STAMP "Tue, 15 Dec 2026 12:00:00 +0000")

set(MR_PACKAGE_ID org.mountrix.Remote)
set(MR_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MR_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The two programs, and the console's audio output module.
install(TARGETS mountrix_remote RUNTIME DESTINATION bin)
install(TARGETS mountrix_audio LIBRARY DESTINATION ${MR_AUDIO_DIR})
if(TARGET mountrix_sim)
  install(TARGETS mountrix_sim RUNTIME DESTINATION bin)
endif()
# The INDI driver, with the drivers file through which INDI clients (Ekos) list it.
if(TARGET indi_mountrix_telescope)
  install(TARGETS indi_mountrix_telescope RUNTIME DESTINATION bin)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/indi_mountrix_telescope.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/indi_mountrix_telescope.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/indi_mountrix_telescope.xml DESTINATION share/indi)
endif()

# The program folder: everything under data/, listed when installing, so files added there
# later need no change here.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION share/mountrix-remote)

# Menu entry, icon, AppStream metainfo.
install(FILES ${MR_PACKAGING_DIR}/${MR_PACKAGE_ID}.desktop DESTINATION share/applications)
install(FILES ${MR_PACKAGING_DIR}/icons/${MR_PACKAGE_ID}.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${MR_PACKAGING_DIR}/icons/${MR_PACKAGE_ID}-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${MR_PACKAGE_ID}.png)
endforeach()
configure_file(${MR_PACKAGING_DIR}/${MR_PACKAGE_ID}.metainfo.xml.in
               ${MR_PACKAGING_OUT}/${MR_PACKAGE_ID}.metainfo.xml @ONLY)
install(FILES ${MR_PACKAGING_OUT}/${MR_PACKAGE_ID}.metainfo.xml DESTINATION share/metainfo)

# Man pages, compressed as Debian keeps them.
set(MR_MAN_PAGES)
set(MR_PAGES mountrix_remote mountrix_sim)
if(TARGET indi_mountrix_telescope)
  list(APPEND MR_PAGES indi_mountrix_telescope)
endif()
foreach(page ${MR_PAGES})
  set(out ${MR_PACKAGING_OUT}/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND gzip -9 -n -c ${MR_PACKAGING_DIR}/${page}.1 > ${out}
    DEPENDS ${MR_PACKAGING_DIR}/${page}.1
    COMMENT "Compressing the man page ${page}(1)" VERBATIM)
  list(APPEND MR_MAN_PAGES ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MR_MAN_PAGES})
install(FILES ${MR_MAN_PAGES} DESTINATION share/man/man1)

configure_file(${MR_PACKAGING_DIR}/copyright.in ${MR_PACKAGING_OUT}/copyright @ONLY)
install(FILES ${MR_PACKAGING_OUT}/copyright DESTINATION share/doc/mountrix-remote)

# The package's changelog, compressed as Debian keeps it (its version is the package's).
configure_file(${MR_PACKAGING_DIR}/changelog.Debian.in ${MR_PACKAGING_OUT}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${MR_PACKAGING_OUT}/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${MR_PACKAGING_OUT}/changelog.Debian > ${MR_PACKAGING_OUT}/changelog.Debian.gz
  DEPENDS ${MR_PACKAGING_OUT}/changelog.Debian
  COMMENT "Compressing the Debian changelog" VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${MR_PACKAGING_OUT}/changelog.Debian.gz)
install(FILES ${MR_PACKAGING_OUT}/changelog.Debian.gz DESTINATION share/doc/mountrix-remote)
# lintian's one justified exception, with its reason.
install(FILES ${MR_PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME mountrix-remote)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mountrix-remote)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${MR_VENDOR})
set(CPACK_PACKAGE_CONTACT ${MR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote console for computer-controlled telescope mounts")
set(CPACK_PACKAGE_DESCRIPTION [[
Mountrix Remote talks to a telescope mount controller over TCP: it shows
the mount's state, position, target and sidereal time with the controller's
alerts, and sends go-to, tracking, park, flip, calibration, manual slewing,
IO and emergency-stop commands. It serves the Stellarium planetarium as a
telescope and prepares Stellarium's telescope plug-in. The mount simulator
mountrix_sim comes with it, and the INDI telescope driver
indi_mountrix_telescope, through which KStars/Ekos, PHD2 and other INDI
clients drive the controller.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt 6 libraries come from the programs' own links (dpkg-shlibdeps); Qt Multimedia's
# GStreamer back end crashes without the base and good plug-ins, which nothing links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
# Native windows on Wayland desktops (without it Qt uses XWayland); Qt's own words (key names
# in the menus) in the console's languages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "stellarium")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
