# Run by CPack on the staged files of each package before it is built. The
# .deb installs the program under a name of its own (so that it can live
# beside the distribution's WHOIS client; postinst offers it as "whois"),
# with its documentation where Debian expects it (a native package: no
# Debian revision, so the changelog is changelog.gz).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
set(name "${CPACK_DEBIAN_PACKAGE_NAME}")
set(doc "${root}/share/doc/${name}")

file(RENAME "${root}/bin/whois" "${root}/bin/${name}")
execute_process(COMMAND objcopy --remove-section=.comment "${root}/bin/${name}" COMMAND_ERROR_IS_FATAL ANY)
# The manual page under the package's name documents that command: its
# title, NAME line and synopsis say whois-lookup, and one paragraph says how
# it is also offered as whois.
set(page "${root}/share/man/man1/${name}.1")
file(READ "${root}/share/man/man1/whois.1" text)
file(REMOVE "${root}/share/man/man1/whois.1")
string(TOUPPER "${name}" title)
string(REPLACE "-" "\\-" roff_name "${name}")
string(REPLACE ".TH WHOIS 1 " ".TH ${title} 1 " text "${text}")
string(REPLACE "\n.SH NAME\nwhois \\- " "\n.SH NAME\n${roff_name} \\- " text "${text}")
string(REPLACE "\n.B whois\n.RI [ OPTION ]" "\n.B ${roff_name}\n.RI [ OPTION ]" text "${text}")
string(REPLACE "\n.SH DESCRIPTION\n"
               "\n.SH DESCRIPTION\nThis package installs the program as\n.BR ${roff_name} ;\nit offers it as\n.B whois\ntoo, through\n.BR update\\-alternatives (1),\nwhere no other WHOIS client holds that name.\n.PP\n"
               text "${text}")
file(WRITE "${page}" "${text}")
file(RENAME "${root}/share/doc/whois" "${doc}")
file(REMOVE "${doc}/LICENSE") # the copyright file holds it
file(COPY_FILE "${CPACK_WHOIS_DEB_DIR}/README" "${doc}/README") # names whois-lookup
file(COPY_FILE "${CPACK_WHOIS_DEB_DIR}/copyright" "${doc}/copyright")
# The changelog's trailer names the .deb's Maintainer, also one given to
# cpack with -D CPACK_DEBIAN_PACKAGE_MAINTAINER=... .
file(READ "${CPACK_WHOIS_DEB_DIR}/changelog" log)
string(REGEX REPLACE "\n -- [^\n]*  " "\n -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  " log "${log}")
file(WRITE "${doc}/changelog" "${log}")
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_WHOIS_DEB_DIR}/lintian-overrides" "${root}/share/lintian/overrides/${name}")
foreach(file "${root}/share/man/man1/${name}.1" "${doc}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
