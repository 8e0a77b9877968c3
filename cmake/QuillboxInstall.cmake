# What `cmake --install` puts in place and what `cpack -G DEB` packs: the program, its desktop
# entry, icons and AppStream metainfo, and the help and demo working folder under share/quillbox.
include(GNUInstallDirs)

install(TARGETS quillbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/quillbox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/org.orvania.quillbox.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/src/app/pictures/quillbox-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quillbox.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/demo/help/qbx7.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/quillbox/help)
# filer.bat keeps its execute bit, so the copy a first start makes can pack at once.
# The user folder's own preview database is made by these statements.
install(FILES ${PROJECT_SOURCE_DIR}/sql/sqlite.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/quillbox/sql)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillbox/demo
  USE_SOURCE_PERMISSIONS PATTERN .gitattributes EXCLUDE)

set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VENDOR "Quillbox")
set(CPACK_PACKAGE_CONTACT "Quillbox editors <quillbox@orvania.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of the daily news of Orvania for the Varnix handheld")
# One string: set() would join several with ";".
set(CPACK_PACKAGE_DESCRIPTION
  "Quillbox keeps the news schedule of the online world Orvania and publishes it as the device news file, packed by an archiver, and as rows in a preview database over ODBC.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvania.org/quillbox")
# The libraries the program links are found by dpkg-shlibdeps; Qt's platform plugins and the
# fonts the windows are drawn in are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, hunspell-en-us | hunspell-dictionary")
# The demo's filer.bat packs with 7z or bsdtar; the demo's preview data source is SQLite over ODBC.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "p7zip-full | libarchive-tools, libsqliteodbc, unixodbc")
include(CPack)
