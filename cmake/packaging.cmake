# Installation and release packages: a ZIP for Windows (whois.exe, README,
# licence); a .tar.gz and a .deb for Linux (binary, manual page, README,
# licence). `cmake --install` installs the same files.
include(GNUInstallDirs)

if(WIN32)
  # Everything at the top of the folder the user unpacks.
  install(TARGETS whois RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  install(TARGETS whois RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/whois.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_PACKAGE_NAME whois)
set(CPACK_PACKAGE_VENDOR "The whois developers")
set(CPACK_PACKAGE_CONTACT "${WHOIS_BUG_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "WHOIS client: finds the server that holds an object and asks it")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The whois developers <${WHOIS_BUG_ADDRESS}>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(WHOIS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WHOIS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()

include(CPack)
