# IDNA conversion with libidn2: Debian's libidn2-dev on Linux; for Windows
# the same version cross-built from Debian's source package by
# scripts/libidn2-mingw.sh (static, no DLL of its own), once per build tree
# family and kept under build/.
if(WIN32)
  set(WHOIS_LIBIDN2_PREFIX ${PROJECT_SOURCE_DIR}/build/libidn2-mingw
      CACHE PATH "Static libidn2 cross-built for Windows")
  if(NOT EXISTS ${WHOIS_LIBIDN2_PREFIX}/lib/libidn2.a)
    message(STATUS "Cross-building libidn2 into ${WHOIS_LIBIDN2_PREFIX}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/libidn2-mingw.sh ${WHOIS_LIBIDN2_PREFIX}
                    RESULT_VARIABLE idn2_status)
    if(NOT idn2_status EQUAL 0)
      message(FATAL_ERROR "scripts/libidn2-mingw.sh failed")
    endif()
  endif()
  add_library(whois_idn2 STATIC IMPORTED)
  set_target_properties(whois_idn2 PROPERTIES
    IMPORTED_LOCATION ${WHOIS_LIBIDN2_PREFIX}/lib/libidn2.a
    INTERFACE_INCLUDE_DIRECTORIES ${WHOIS_LIBIDN2_PREFIX}/include
    INTERFACE_COMPILE_DEFINITIONS IDN2_STATIC)
else()
  find_path(WHOIS_IDN2_INCLUDE_DIR idn2.h REQUIRED)
  find_library(WHOIS_IDN2_LIBRARY idn2 REQUIRED)
  add_library(whois_idn2 UNKNOWN IMPORTED)
  set_target_properties(whois_idn2 PROPERTIES
    IMPORTED_LOCATION ${WHOIS_IDN2_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${WHOIS_IDN2_INCLUDE_DIR})
endif()
