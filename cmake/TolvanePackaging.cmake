# Installing Tolvane on Linux, and its Debian package (scripts/package drives this).
#
# `cmake --install` puts the two programs into the prefix's bin folder with the desktop entry,
# the icons and the AppStream metadata. With TOLVANE_PACKAGE=ON the build also writes the manual
# pages and Debian's copyright and changelog, and `cpack` turns the installed tree into
# tolvane_<version>_<arch>.deb. The programs compare their own folder with the prefix's bin
# folder to know whether they run installed (see src/core/fs/ResourceFolder.h), so a package is
# built with CMAKE_INSTALL_PREFIX=/usr.

include(GNUInstallDirs)

# Debian packages the package depends on beyond the libraries the programs link, which
# dpkg-shlibdeps finds by itself. Add a package here when the programs load something at run
# time (fonts, plugins, data).
set(TOLVANE_DEB_DEPENDS
  fonts-noto-cjk              # the window's Chinese text
  qt6-image-formats-plugins   # TIFF and WebP pictures in workbooks and documents
  tesseract-ocr-chi-sim       # the built-in text recognition: simplified Chinese
  tesseract-ocr-osd           # and the orientation of a scanned page
)
# Packages that make the program better but that it runs without.
set(TOLVANE_DEB_RECOMMENDS
  qt6-translations-l10n       # Qt's own dialogs and buttons in Chinese
  qt6-wayland                 # a native window on Wayland desktops
)

# Where the project lives; no public address exists yet, so these are placeholders to replace
# when it does. The AppStream screenshots are the ones committed in docs/screenshots.
set(TOLVANE_HOMEPAGE_URL "https://tolvane.example.org/" CACHE STRING "Project home page")
set(TOLVANE_REPOSITORY_URL "https://git.example.org/tolvane/tolvane" CACHE STRING
  "Web page of the project's repository")
set(TOLVANE_SCREENSHOT_URL "${TOLVANE_REPOSITORY_URL}/raw/branch/main/docs/screenshots" CACHE STRING
  "Web folder of the committed screenshots (docs/screenshots)")
set(TOLVANE_APPSTREAM_ID "org.example.tolvane")
set(TOLVANE_APPSTREAM_LICENSE "LicenseRef-proprietary")
set(TOLVANE_MAINTAINER "Tolvane developers <tolvane@example.org>")

# Installed folders are rwxr-xr-x whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tolvane tolvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES packaging/tolvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN ITEMS 16 24 32 48 64 128 256)
  install(FILES assets/icons/icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tolvane.png)
endforeach()
install(FILES assets/icons/logo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tolvane.svg)

set(packaging_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(packaging/tolvane.metainfo.xml.in
  ${packaging_out}/${TOLVANE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${TOLVANE_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(NOT TOLVANE_PACKAGE)
  return()
endif()

# Manual pages: the window program's is written by hand, the command line's comes from its
# --help. Both compressed as Debian wants them (-n: no time stamp, so builds are repeatable).
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
configure_file(packaging/tolvane.1 ${packaging_out}/tolvane.1 @ONLY)
add_custom_command(OUTPUT ${packaging_out}/tolvane.1.gz
  COMMAND ${GZIP} -9n -f -k ${packaging_out}/tolvane.1
  DEPENDS ${packaging_out}/tolvane.1 VERBATIM)
add_custom_command(OUTPUT ${packaging_out}/tolvane-cli.1.gz
  COMMAND ${HELP2MAN} --locale=C.UTF-8 --no-info --section=1 --version-string=${PROJECT_VERSION}
    "--name=run Tolvane's office tools from the command line"
    --include=${CMAKE_CURRENT_SOURCE_DIR}/packaging/tolvane-cli.h2m
    --output=${packaging_out}/tolvane-cli.1 $<TARGET_FILE:tolvane-cli>
  COMMAND ${GZIP} -9n -f ${packaging_out}/tolvane-cli.1
  DEPENDS tolvane-cli ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tolvane-cli.h2m VERBATIM)
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${packaging_out}/changelog
  COMMAND ${GZIP} -9n -f ${packaging_out}/changelog
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(tolvane-package-files ALL DEPENDS
  ${packaging_out}/tolvane.1.gz ${packaging_out}/tolvane-cli.1.gz ${packaging_out}/changelog.gz)

install(FILES ${packaging_out}/tolvane.1.gz ${packaging_out}/tolvane-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The version has no Debian revision (the package is built here, from our own sources), so
# Debian's changelog is the package's changelog.gz.
install(FILES packaging/copyright ${packaging_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane developers")
set(CPACK_PACKAGE_CONTACT "${TOLVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "office toolbox for tables, documents and scanned records")
# No line may start with a dot: Debian reads " ." as a paragraph break.
set(CPACK_PACKAGE_DESCRIPTION
  "Tolvane gathers about twenty tools for clerical office work in one window
with a Chinese interface: finding, marking, counting votes for and annotating
the rows of a pasted table by Chinese text, full pinyin or initials;
splitting, merging, renaming and extracting data from workbooks (xlsx) and
from tables in documents (docx); filling document and workbook templates from
a table; converting table data to and from JSON; and a records library that
files scanned pages by owner and record type and finds them again. Everything
runs on the local machine.
.
The command line program tolvane-cli runs the same jobs from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TOLVANE_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN TOLVANE_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN TOLVANE_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
