# What `cmake --install` puts where, and the packages CPack makes of it: a Debian package
# and a .tar.gz with the programs, their manual pages, the README and the examples; for the
# Windows build a .zip. The programs are those of programs.txt (PC_PROGRAMS).
include(GNUInstallDirs)

file(GLOB PC_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/*.BAS)

set(CPACK_PACKAGE_NAME pc1360kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the pc1360kit authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Every .exe carries a manifest (long paths, UTF-8 as its code page) and a version resource.
  enable_language(RC)
  foreach(program ${PC_PROGRAMS})
    set(PC_PROGRAM ${program})
    set(PC_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/resources/${program}.rc @ONLY)
    target_sources(${program} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/resources/${program}.rc)
  endforeach()
  # The README for Windows users and the licence with CR LF line ends and names a Windows
  # user can open; the README with a byte order mark, since it holds non-ASCII characters.
  set(PC_WINDOWS_TEXTS)
  foreach(text packaging/windows/README.txt:README.txt:ON LICENSE:LICENSE.txt:OFF)
    string(REPLACE ":" ";" pair ${text})
    list(GET pair 0 source)
    list(GET pair 1 target)
    list(GET pair 2 bom)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source}
              -DOUT=${CMAKE_CURRENT_BINARY_DIR}/${target} -DBOM=${bom}
              -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake VERBATIM)
    list(APPEND PC_WINDOWS_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/${target})
  endforeach()
  add_custom_target(pc_windows_texts ALL DEPENDS ${PC_WINDOWS_TEXTS})
  # A .zip of the Windows programs: the .exe files, the README, the licence and the examples.
  install(TARGETS ${PC_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES ${PC_WINDOWS_TEXTS} DESTINATION .)
  install(FILES ${PC_EXAMPLES} DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  include(CPack)
  return()
endif()

install(TARGETS ${PC_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The programs carry the C++ runtime in them: loading its shared library costs about a
# millisecond a start, more than kolvar takes for a program of a few kilobytes. A packager who
# wants the shared one turns PC_STATIC_CXX_RUNTIME off.
option(PC_STATIC_CXX_RUNTIME "Link the C++ runtime into the programs" ON)
if(PC_STATIC_CXX_RUNTIME AND NOT PC_SANITIZE AND NOT PC_SANITIZE_THREAD AND NOT PC_FUZZ)
  foreach(program ${PC_PROGRAMS})
    target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
  endforeach()
endif()

# Manual pages, compressed as Debian wants them (no time stamp in the gzip header).
find_program(PC_GZIP gzip REQUIRED)
set(PC_MAN_PAGES)
foreach(program ${PC_PROGRAMS})
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${PC_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${PC_MANUAL_OF_${program}} > ${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/${PC_MANUAL_OF_${program}} VERBATIM)
  list(APPEND PC_MAN_PAGES ${page})
endforeach()
set(PC_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${PC_CHANGELOG}
  COMMAND ${PC_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PC_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(pc_docs ALL DEPENDS ${PC_MAN_PAGES} ${PC_CHANGELOG})
install(FILES ${PC_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(PC_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pc1360kit)
install(FILES README.md ${PROJECT_SOURCE_DIR}/packaging/copyright ${PC_CHANGELOG}
        DESTINATION ${PC_DOC_DIR})
install(FILES ${PC_EXAMPLES} DESTINATION ${PC_DOC_DIR}/examples)

set(CPACK_PACKAGE_CONTACT "pc1360kit authors <pc1360kit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools to write BASIC programs for the Sharp PC-1360")
set(CPACK_PACKAGE_DESCRIPTION
    "Console programs for people who write BASIC programs for the Sharp PC-1360
pocket computer on a PC and move them over a serial cable: kolvar (program
size and keyword count, with a log), brisko (line-ending converter), omblet
(carriage return stripping copy), harlix (guided cable test), varnel
(sends programs byte by byte, paced by the port's status), empfang
(receives programs from the pocket computer), renum (renumbers a program
with its jump targets) and bascmp (compares two programs as the pocket
computer stores them). kolvar and varnel also say what
the pocket computer will make of a program: line numbers, line lengths,
characters, jumps and the RAM card it needs.")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/pc1360kit")
include(CPack)
