# What `cmake --install` puts under the prefix, and the Debian package made
# of it (`cpack -G DEB`, see scripts/package-deb). The program finds its
# helpers under libexec once it sees its application entry under share
# (core/InstallLayout), so an installed copy and a build tree each name their
# own paths in the login item and the browsers' native-messaging manifests.
set(lark_data_dir ${PROJECT_SOURCE_DIR}/data)
# Installing needs the program and its helpers built, not every test and
# benchmark of the tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS larkspin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(lark_helper larkspin-chrome-host larkspin-nowplaying-adapter)
  if(TARGET ${lark_helper})
    install(TARGETS ${lark_helper} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/larkspin)
  endif()
endforeach()

# The entry's Exec names the installed program, so it is written when the
# prefix is known: `cmake --install --prefix` and the package choose theirs
# after configuring. Each destination gets its own copy, as two installs may
# run at once (the tests install while the package is made).
install(CODE "
  set(lark_program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/larkspin\")
  string(MD5 lark_destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(lark_entry \"${CMAKE_BINARY_DIR}/install/\${lark_destination}/larkspin.desktop\")
  configure_file(\"${lark_data_dir}/larkspin.desktop.in\" \"\${lark_entry}\" @ONLY)
  file(INSTALL \"\${lark_entry}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")
# The day the tree was configured (SOURCE_DATE_EPOCH when set) dates the release.
string(TIMESTAMP lark_release_date "%Y-%m-%d" UTC)
configure_file(${lark_data_dir}/com.quillmarsh.larkspin.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/install/com.quillmarsh.larkspin.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/com.quillmarsh.larkspin.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${lark_data_dir}/larkspin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The Debian package. Its library dependencies come from the executables
# (dpkg-shlibdeps); what they load at run time without linking it, the QML
# modules, the media plugins and the tools the program starts, is named here.
set(CPACK_PACKAGE_NAME larkspin)
set(CPACK_PACKAGE_VENDOR Quillmarsh)
set(CPACK_PACKAGE_CONTACT "${LARKSPIN_SUPPORT_EMAIL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Music player and remote control in the tray")
set(CPACK_PACKAGE_HOMEPAGE_URL "${LARKSPIN_WEBSITE_URL}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The install script sees the package's prefix (/usr) rather than a
# staging folder, so the entry's Exec names /usr/bin/larkspin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-layouts, \
qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtqml, \
qml6-module-qtqml-workerscript, qml6-module-qtqml-models, qml6-module-qt5compat-graphicaleffects, \
qt6-qpa-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
xdg-utils, fonts-inter")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav, gnome-keyring | kwalletmanager")
include(CPack)
