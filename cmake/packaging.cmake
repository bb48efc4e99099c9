# Installation layout and the Debian package.
#
#   cmake --install build [--prefix DIR]   programs, manual page and pages, schema, alert rules,
#                                          systemd units, example config.ini
#   (cd build && cpack -G DEB)             zovudevoziz_<version>_<arch>.deb for prefix /usr
#
# Both take this build directory's programs: the shipped package comes from a directory of the
# shipped build (cmake/shipped_build.cmake), which one configured without a type is.
include(GNUInstallDirs)

install(TARGETS zovudevoziz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The service's program: the one without the window where both are built. Nobody runs it by
# hand (zovudevoziz --headless does the same), so it stays off the PATH.
if(ZV_SERVICE_TARGET STREQUAL zovudevoziz)
  set(ZV_SERVICE_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(ZV_SERVICE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zovudevoziz)
  install(TARGETS ${ZV_SERVICE_TARGET} RUNTIME DESTINATION ${ZV_SERVICE_DIR})
endif()

# Debian ships manual pages gzipped, without name or time stamp in the header.
set(ZV_MANUAL_PAGE ${PROJECT_BINARY_DIR}/zovudevoziz.1.gz)
add_custom_command(
  OUTPUT ${ZV_MANUAL_PAGE}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/man/zovudevoziz.1 > ${ZV_MANUAL_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/man/zovudevoziz.1
  COMMENT "Compressing the manual page")
add_custom_target(zovudevoziz_manual ALL DEPENDS ${ZV_MANUAL_PAGE})
install(FILES ${ZV_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's documentation of the package: the licence as a machine-readable copyright file, and
# the changelog, gzipped like the manual page. The changelog's newest entry names this version.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE zv_license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" zv_license "${zv_license}")
string(REGEX REPLACE "\n+$" "" zv_license "${zv_license}")
string(REGEX REPLACE "\n\n" "\n.\n" zv_license "${zv_license}")
string(REPLACE "\n" "\n " ZV_LICENSE_TEXT " ${zv_license}")
configure_file(${PROJECT_SOURCE_DIR}/dist/debian/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
file(STRINGS ${PROJECT_SOURCE_DIR}/dist/debian/changelog zv_changelog_head LIMIT_COUNT 1)
if(NOT zv_changelog_head MATCHES "^zovudevoziz \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "dist/debian/changelog has no entry for version ${PROJECT_VERSION} at its "
                      "top: ${zv_changelog_head}")
endif()
set(ZV_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${ZV_CHANGELOG}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/dist/debian/changelog > ${ZV_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(zovudevoziz_changelog ALL DEPENDS ${ZV_CHANGELOG})
install(FILES ${PROJECT_BINARY_DIR}/copyright ${ZV_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zovudevoziz)
# The manual in pages, each for one reader, laid out as in the source so that the README's links
# to doc/ and the pictures the pages show work where they are installed too.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zovudevoziz)
install(FILES ${PROJECT_SOURCE_DIR}/doc/operating.md ${PROJECT_SOURCE_DIR}/doc/migrating.md
              ${PROJECT_SOURCE_DIR}/doc/windows.md ${PROJECT_SOURCE_DIR}/doc/developing.md
              ${PROJECT_SOURCE_DIR}/doc/performance.md ${PROJECT_SOURCE_DIR}/doc/dataflow.svg
              ${PROJECT_SOURCE_DIR}/doc/main_window.png ${PROJECT_SOURCE_DIR}/doc/windows_window.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zovudevoziz/doc)
# The tables the program expects and the lease table of a cluster, as a site creates them; the
# Prometheus alert rules on the metrics it writes.
install(FILES ${PROJECT_SOURCE_DIR}/dist/sql/production.sql ${PROJECT_SOURCE_DIR}/dist/sql/lease.sql
              ${PROJECT_SOURCE_DIR}/dist/prometheus/zovudevoziz.rules.yml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zovudevoziz)
# config.ini is 0600 on purpose; the override says why.
install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zovudevoziz)

# The unit names the installed program and its configuration, and where they end up depends on
# the prefix given at install time (cmake --install --prefix, cpack's /usr). So the unit and
# config.ini are placed by install-time code, with the rules of GNUInstallDirs: prefix / and
# /usr keep their configuration in /etc, any other prefix in PREFIX/etc.
install(CODE "
  set(ZV_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
  set(ZV_STAGING_DIR [[${PROJECT_BINARY_DIR}/install-staging]])
  set(ZV_SERVICE_DIR [[${ZV_SERVICE_DIR}]])
  set(ZV_SYSCONFDIR [[${CMAKE_INSTALL_SYSCONFDIR}]])
")
install(CODE [[
  function(zv_full_path out dir)
    if(IS_ABSOLUTE "${dir}")
      set(${out} "${dir}" PARENT_SCOPE)
    elseif(dir STREQUAL "etc" AND CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$")
      set(${out} "/etc" PARENT_SCOPE)
    else()
      string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
      set(${out} "${prefix}/${dir}" PARENT_SCOPE)
    endif()
  endfunction()
  zv_full_path(zv_service_dir "${ZV_SERVICE_DIR}")
  set(ZV_SERVICE_PROGRAM "${zv_service_dir}/zovudevoziz")
  zv_full_path(zv_sysconfdir "${ZV_SYSCONFDIR}")
  set(ZV_CONFIG_DIR "${zv_sysconfdir}/zovudevoziz")
  # ExecStart= takes the paths unquoted; a blank, quote, backslash, % or $ would change them.
  if("${ZV_SERVICE_PROGRAM}${ZV_CONFIG_DIR}" MATCHES "[ \t\n\"'\\\\%$;]")
    message(FATAL_ERROR "cannot write the systemd unit for a path with blanks or any of "
                        "\"'\\%$;: ${ZV_SERVICE_PROGRAM}, ${ZV_CONFIG_DIR}")
  endif()

  # One staging file per prefix, so that installs into several prefixes do not meet. The
  # template unit runs one instance per configuration file.
  string(SHA1 zv_key "${CMAKE_INSTALL_PREFIX}")
  foreach(zv_name zovudevoziz.service zovudevoziz@.service)
    set(zv_unit "${ZV_STAGING_DIR}/${zv_key}/${zv_name}")
    file(READ "${ZV_SOURCE_DIR}/dist/${zv_name}" zv_template)
    string(CONFIGURE "${zv_template}" zv_text @ONLY)
    file(WRITE "${zv_unit}" "${zv_text}")
    file(INSTALL "${zv_unit}" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()

  # config.ini holds a password: mode 0600 from the start. One that is already there is the
  # site's own and is never replaced by the example.
  if(EXISTS "$ENV{DESTDIR}${ZV_CONFIG_DIR}/config.ini")
    message(STATUS "Keeping: $ENV{DESTDIR}${ZV_CONFIG_DIR}/config.ini")
  else()
    file(INSTALL "${ZV_SOURCE_DIR}/dist/config.ini.example" DESTINATION "${ZV_CONFIG_DIR}"
         RENAME config.ini PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
]])

# The Debian package, for prefix /usr. DESTDIR staging lets the configuration land in /etc.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zovudevoziz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(ZV_PACKAGE_MAINTAINER "zovudevoziz developers <developers@zovudevoziz.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ZV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copies pending customer orders from an ERP database into a production database")
# Lines of at most 80 characters: cpack keeps the line breaks.
set(CPACK_PACKAGE_DESCRIPTION
    "Unattended order synchroniser: every ten seconds it reads the pending order
lines and their headers from the ERP database through ODBC and adds what the
production database (MySQL or MariaDB) lacks. Runs headless as the systemd
service zovudevoziz, disabled until configured.")
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps adds what the program links, with versions: libqt6core6, libqt6gui6,
# libqt6widgets6, libodbc2 and the C and C++ runtimes. The MariaDB client library is loaded with
# dlopen and the maintainer scripts run adduser, so those two are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmariadb3, adduser")
# The ERP connection string in the ADO form goes to the FreeTDS driver by default.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/dist/debian/conffiles ${PROJECT_SOURCE_DIR}/dist/debian/postinst
    ${PROJECT_SOURCE_DIR}/dist/debian/prerm ${PROJECT_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
