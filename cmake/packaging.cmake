# Installation and release packages: a ZIP for Windows (whois.exe with its
# version information, README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt
# with CR LF line ends, and the relink kit that libidn2's licence asks for);
# a .tar.gz and a .deb for Linux (binary, manual page, README, licence,
# third-party notice). `cmake --install` installs the same files as the
# .tar.gz.
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/packaging/third-party.cmake)

# The .deb's own name: it installs beside the distribution's WHOIS client and
# offers the program as "whois" through update-alternatives.
set(WHOIS_DEB_NAME whois-lookup)

# The README for users of the Linux packages, for the command it names
# (with a line of "=" under the title) and a note after the first paragraph.
function(whois_user_readme output command note)
  set(WHOIS_COMMAND ${command})
  string(LENGTH "${command} ${PROJECT_VERSION}" title_length)
  string(REPEAT "=" ${title_length} WHOIS_COMMAND_RULE)
  set(WHOIS_COMMAND_NOTE "${note}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/README.in ${output} @ONLY)
endfunction()

# The .deb's Maintainer: the bug address when that is a mail address, else
# WHOIS_DEB_MAINTAINER. Without either there is no honest one to give, and
# no .deb is made.
set(WHOIS_DEB_MAINTAINER "" CACHE STRING
    "The .deb's Maintainer (Name <mail>) when WHOIS_BUG_ADDRESS is no mail address")
if(WHOIS_DEB_MAINTAINER)
  set(deb_maintainer "${WHOIS_DEB_MAINTAINER}")
elseif(WHOIS_BUG_ADDRESS MATCHES "^[^ <>@]+@[^ <>@]+\\.[^ <>@]+$")
  set(deb_maintainer "The whois developers <${WHOIS_BUG_ADDRESS}>")
endif()

if(WIN32)
  # Everything at the top of the folder the user unpacks, text for Notepad.
  install(TARGETS whois RUNTIME DESTINATION .)
  set(zip_text ${CMAKE_BINARY_DIR}/zip-text)
  configure_file(packaging/windows/README.txt ${zip_text}/README.txt @ONLY NEWLINE_STYLE CRLF)
  set(user_readme ${zip_text}/README.txt)
  configure_file(LICENSE ${zip_text}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/RELINK.txt ${zip_text}/RELINK.txt @ONLY NEWLINE_STYLE CRLF)
  whois_third_party_notice(
    OUTPUT ${zip_text}/THIRD-PARTY-NOTICES.txt CRLF
    PREAMBLE "whois itself is under the MIT licence (LICENSE.txt). whois.exe also holds the
software below, linked in statically, each under the licence that its
section quotes from the copyright file of the Debian package it was built
from. libidn2 and libunistring are under the GNU Lesser General Public
License version 3 (or the GNU GPL version 2): the folder \"relink\" holds
their source and the object code of whois, so that you can link whois.exe
with your own build of them (relink\\RELINK.txt says how).
"
    PARTS "libidn2 (internationalised domain names)" libidn2-0
          "libunistring (the parts that libidn2 carries)" libunistring2
          "JSON for Modern C++ (header-only, compiled in)" nlohmann-json3-dev
          "mingw-w64 runtime (C run-time start-up, libmingwex, winpthreads)" mingw-w64-common
          "GCC runtime libraries (libstdc++, libgcc)" gcc-mingw-w64-base
    TEXTS "GNU Lesser General Public License, version 3" LGPL-3
          "GNU General Public License, version 3" GPL-3
          "GNU General Public License, version 2" GPL-2)
  install(FILES ${zip_text}/README.txt ${zip_text}/LICENSE.txt ${zip_text}/THIRD-PARTY-NOTICES.txt DESTINATION .)

  # The relink kit: the program's own object code as it went into whois.exe,
  # and the Debian source package of the libidn2 linked with it (the script
  # that built that library keeps it beside its build).
  install(FILES $<TARGET_OBJECTS:whois> $<TARGET_FILE:whois_front> $<TARGET_FILE:whois_route>
                $<TARGET_FILE:whois_port43> $<TARGET_FILE:whois_rdap>
                $<TARGET_FILE:whois_selection> $<TARGET_FILE:whois_base> $<TARGET_FILE:whois_port>
                ${zip_text}/RELINK.txt
          DESTINATION relink)
  file(GLOB idn2_source ${WHOIS_LIBIDN2_PREFIX}/../libidn2-src/libidn2_*)
  if(NOT idn2_source)
    message(WARNING "No libidn2 source package beside ${WHOIS_LIBIDN2_PREFIX}: the relink kit lacks it")
  endif()
  install(FILES ${idn2_source} DESTINATION relink/libidn2-source)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  install(TARGETS whois RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual and the users' README name where to report bugs; the .deb's
  # README names its own command (README.md is for those who build whois).
  configure_file(man/whois.1 ${CMAKE_BINARY_DIR}/man/whois.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/whois.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(user_readme ${CMAKE_BINARY_DIR}/README)
  whois_user_readme(${user_readme} whois "")
  whois_user_readme(${CMAKE_BINARY_DIR}/deb-files/README ${WHOIS_DEB_NAME}
                    "\nThis package installs it as ${WHOIS_DEB_NAME}, so that it can stand beside the\ndistribution's own WHOIS client, and offers it as \"whois\" too, through\nupdate-alternatives, where no other WHOIS client holds that name.\n")
  set(notice ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES)
  whois_third_party_notice(
    OUTPUT ${notice}
    PREAMBLE "whois itself is under the MIT licence (LICENSE). The program file also
holds the software below, each under the licence that its section quotes
from the copyright file of the Debian package it was built from. It uses
the system's C library, and opens the system's libcurl and libidn2 when a
lookup needs them; none of those is part of this package.
"
    PARTS "JSON for Modern C++ (header-only, compiled in)" nlohmann-json3-dev
          "GCC runtime libraries (libstdc++, libgcc), linked in statically" libstdc++6
    TEXTS "GNU General Public License, version 3" GPL-3)
  install(FILES ${CMAKE_BINARY_DIR}/README LICENSE ${notice} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR TGZ)
  if(deb_maintainer)
    list(APPEND CPACK_GENERATOR DEB)
  else()
    message(STATUS "No .deb: give -DWHOIS_BUG_ADDRESS=MAIL, or -DWHOIS_DEB_MAINTAINER='NAME <MAIL>'")
  endif()
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})

  set(deb_files ${CMAKE_BINARY_DIR}/deb-files)
  set(WHOIS_DEB_MAINTAINER_FIELD "${deb_maintainer}")
  foreach(file postinst prerm changelog copyright lintian-overrides)
    configure_file(packaging/debian/${file} ${deb_files}/${file} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                    WORLD_EXECUTE)
  endforeach()
  file(CHMOD ${deb_files}/changelog ${deb_files}/copyright ${deb_files}/lintian-overrides PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(CPACK_WHOIS_DEB_DIR ${deb_files})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/stage.cmake)
  set(CPACK_DEBIAN_PACKAGE_NAME ${WHOIS_DEB_NAME})
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${deb_files}/postinst ${deb_files}/prerm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

set(CPACK_PACKAGE_NAME whois)
set(CPACK_PACKAGE_VENDOR "The whois developers")
set(CPACK_PACKAGE_CONTACT "${deb_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "WHOIS client: finds the server that holds an object and asks it")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Given a domain name, an IP address or network, an AS number or a registry\n"
       "handle, it works out which WHOIS server holds the object, asks that server\n"
       "in the dialect it expects and follows referrals. It installs as\n"
       "${WHOIS_DEB_NAME} and is offered as whois through update-alternatives,\n"
       "beside any other WHOIS client.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${user_readme})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${deb_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The program opens libcurl (--rdap) and libidn2 (--idn, --rdap) itself when
# a run needs them, so dpkg-shlibdeps cannot see them: they are named here,
# at the oldest versions that have every function and option the program
# uses unconditionally (CURLOPT_XFERINFOFUNCTION, for the speed rule: 7.32.0; libidn2's
# idn2_to_ascii_8z: 2.0.0). 45-packages.sh checks them against the code.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.32.0), libidn2-0 (>= 2.0.0)")
find_program(WHOIS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WHOIS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, ")
endif()

include(CPack)
