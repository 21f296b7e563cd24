# Installing the program like a desktop application, and its Debian package.
#
# `cmake --install` puts the executable in bin/ and the menu entry, AppStream data and icons under
# share/. Everything else the program needs is compiled into it as Qt resources. A package should
# come from a build with ALMACENARIO_PACKAGED=ON (the "package" preset), the build that honours a
# portable.mode file beside the executable.

include(GNUInstallDirs)

set(ALMACENARIO_DESKTOP_ID com.kestrova.Almacenario)
set(ALMACENARIO_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/resources/desktop/${ALMACENARIO_DESKTOP_ID}.desktop)
set(ALMACENARIO_METAINFO ${PROJECT_SOURCE_DIR}/resources/desktop/${ALMACENARIO_DESKTOP_ID}.metainfo.xml)

install(TARGETS almacenario RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ALMACENARIO_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ALMACENARIO_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The PNG sizes are drawn by scripts/draw_app_icon.py, like the window icon compiled into the program.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME almacenario)
set(CPACK_PACKAGE_VENDOR Kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inventory manager for a small business or workshop")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrova Almacenario keeps a catalogue of articles in categories and units, a tree of \
locations with stock per location and an immutable ledger of movements, with suppliers, tariffs, \
trade documents, physical counts, labels, reports, backups and user accounts with roles. All data \
lives in one SQLite file in the user's data folder.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kestrova.com/programas")
set(ALMACENARIO_PACKAGE_MAINTAINER "Kestrova <almacenario@kestrova.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ALMACENARIO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the program links are found by dpkg-shlibdeps. What it loads without linking is
# named here: the SVG image plugin (the spin-box arrows are SVG) and the DejaVu fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-dejavu-core")
# Qt's translations of the standard buttons and the extra image formats for article photos.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-image-formats-plugins")
include(CPack)

# The menu entry and the AppStream data are checked by the freedesktop tools when they are present
# (desktop-file-utils, appstream).
if(ALMACENARIO_BUILD_TESTS)
    enable_testing()
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
    find_program(APPSTREAMCLI appstreamcli)
    if(DESKTOP_FILE_VALIDATE)
        add_test(NAME desktop_entry_is_valid COMMAND ${DESKTOP_FILE_VALIDATE} ${ALMACENARIO_DESKTOP_ENTRY})
    endif()
    if(APPSTREAMCLI)
        add_test(NAME appstream_metainfo_is_valid
            COMMAND ${APPSTREAMCLI} validate --no-net --strict ${ALMACENARIO_METAINFO})
    endif()
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
        add_test(NAME install_tree_is_complete
            COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check_install_tree.py
                    ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND})
    endif()
endif()
