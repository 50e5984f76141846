# The third-party notice of a package: the licence of everything linked into
# its program, taken from the Debian copyright file of each package the build
# took it from (/usr/share/doc/PACKAGE/copyright, so it names the authors and
# terms of the very version linked), followed by the full licence texts those
# files point to (/usr/share/common-licenses). Written at configure time.
#
#   whois_third_party_notice(OUTPUT file [CRLF] [PREAMBLE text]
#                            PARTS what package... TEXTS title name...)

# The version of an installed Debian package, or "?" where there is none.
function(whois_debian_version package out)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package} OUTPUT_VARIABLE version ERROR_QUIET)
  if(version STREQUAL "")
    set(version "?")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# A section of the notice: a title line, a rule and the file's text. A file
# missing from the build machine leaves a line that says so (and the package
# checks fail on it).
function(whois_notice_section title file out)
  string(LENGTH "${title}" width)
  string(REPEAT "=" ${width} rule)
  if(EXISTS "${file}")
    file(READ "${file}" text)
  else()
    message(WARNING "${file} not found: the third-party notice lacks ${title}")
    set(text "MISSING: ${file} was not found on the build machine.\n")
  endif()
  set(${out} "\n\n${title}\n${rule}\n\n${text}" PARENT_SCOPE)
endfunction()

function(whois_third_party_notice)
  cmake_parse_arguments(arg "CRLF" "OUTPUT;PREAMBLE" "PARTS;TEXTS" ${ARGN})
  set(notice "Third-party software in this package\n====================================\n\n${arg_PREAMBLE}")
  set(parts ${arg_PARTS})
  while(parts)
    list(POP_FRONT parts what package)
    whois_debian_version(${package} version)
    whois_notice_section("${what} (Debian package ${package} ${version})" /usr/share/doc/${package}/copyright
                         section)
    string(APPEND notice "${section}")
  endwhile()
  set(texts ${arg_TEXTS})
  while(texts)
    list(POP_FRONT texts title name)
    whois_notice_section("${title} (${name})" /usr/share/common-licenses/${name} section)
    string(APPEND notice "${section}")
  endwhile()
  string(REPLACE "\r" "" notice "${notice}")
  if(arg_CRLF)
    string(REPLACE "\n" "\r\n" notice "${notice}")
  endif()
  file(WRITE ${arg_OUTPUT}.new "${notice}")
  file(COPY_FILE ${arg_OUTPUT}.new ${arg_OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${arg_OUTPUT}.new)
endfunction()
