# Debian packages made with CPack (scripts/package.sh runs it):
#   zorbenu            the terminal in one program folder, its kiosk service and examples;
#   zorbenu-testbench  the reference server and the virtual card reader, for test benches.
# The program folder holds the program, Zorbenu.ini and log/ and is rewritten by the
# self-upgrade, so the whole terminal lives in it rather than spread over /usr and /etc.
set(ZORBENU_APPDIR opt/zorbenu)
set(ZORBENU_TOOLSDIR ${ZORBENU_APPDIR}/tools)

set(_packaging ${PROJECT_SOURCE_DIR}/packaging)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorbenu)
set(CPACK_PACKAGE_VENDOR "Zorbenu")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL terminal)
if(ZORBENU_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL testbench)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zorbenu developer <dev@zorbenu.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_TERMINAL_PACKAGE_NAME zorbenu)
# What the shared libraries do not tell: the kiosk compositor (Debian's cage refuses to start
# without Xwayland but does not depend on it), Qt's Wayland plugin (loaded at run time), a
# font for the texts, the logind session of the kiosk and the user tool.
set(CPACK_DEBIAN_TERMINAL_PACKAGE_DEPENDS
    "adduser, cage, xwayland, qt6-wayland, fonts-dejavu-core, libpam-systemd")
set(CPACK_DEBIAN_TERMINAL_DESCRIPTION
    "meal-serving terminal for staff and school canteens
Zorbenu is a touch-screen terminal for the serving counter of a canteen. A
diner presents an RFID card on a serial reader; the terminal asks the canteen
server which of his orders may be served now and reports each hand-out.

The program lives in /opt/zorbenu together with Zorbenu.ini and its log, and
runs full screen at boot as the kiosk service zorbenu.service.")
set(CPACK_DEBIAN_TERMINAL_PACKAGE_CONTROL_EXTRA
    "${_packaging}/postinst;${_packaging}/prerm;${_packaging}/postrm")

set(CPACK_DEBIAN_TESTBENCH_PACKAGE_NAME zorbenu-testbench)
set(CPACK_DEBIAN_TESTBENCH_DESCRIPTION
    "reference canteen server and virtual card reader for Zorbenu
Test-bench tools for the Zorbenu serving terminal: a reference implementation
of the canteen and upgrade file services with its data in SQLite, and a
virtual serial card reader on a pseudo-terminal. Not needed on a terminal.")

include(CPack)

# Both packages carry their own copyright file, changelog and lintian overrides.
string(TIMESTAMP ZORBENU_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(_component terminal testbench)
  string(TOUPPER ${_component} _upper)
  set(ZORBENU_DEB_PACKAGE ${CPACK_DEBIAN_${_upper}_PACKAGE_NAME})
  set(_docdir ${PROJECT_BINARY_DIR}/packaging/${ZORBENU_DEB_PACKAGE})
  configure_file(${_packaging}/changelog.in ${_docdir}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${_docdir}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${_packaging}/copyright ${_docdir}/changelog.gz
          DESTINATION usr/share/doc/${ZORBENU_DEB_PACKAGE} COMPONENT ${_component})
  install(FILES ${_packaging}/${ZORBENU_DEB_PACKAGE}.lintian-overrides
          DESTINATION usr/share/lintian/overrides RENAME ${ZORBENU_DEB_PACKAGE}
          COMPONENT ${_component})
endforeach()

install(FILES ${_packaging}/Zorbenu.ini.sample DESTINATION ${ZORBENU_APPDIR} COMPONENT terminal)
install(FILES ${_packaging}/zorbenu.service DESTINATION lib/systemd/system COMPONENT terminal)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION usr/share/doc/zorbenu COMPONENT terminal)
install(FILES ${_packaging}/99-zorbenu-reader.rules
        DESTINATION usr/share/doc/zorbenu/examples COMPONENT terminal)
