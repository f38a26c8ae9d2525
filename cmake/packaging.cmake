# The ready-made packages, made by cpack in a build directory: a Debian
# package (the program, its manual page, README and LICENSE under /usr) where
# the target is Linux, a zip (kavlor.exe, README.txt, LICENSE.txt) where it
# is Windows. Included by the top CMakeLists.txt after the install rules.
set(CPACK_PACKAGE_NAME kavlor)
set(CPACK_PACKAGE_VENDOR "KAVLOR developers")
set(CPACK_PACKAGE_CONTACT "KAVLOR developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts ARC/Info ungenerate files into IDRISI vector files")
set(CPACK_PACKAGE_DESCRIPTION
    "KAVLOR converts an ARC/Info ungenerate export (a .UNG text file of points, lines or polygons) into an IDRISI vector file and its documentation file, as text (.VEC, .DVC) or binary (.vct, .vdc). It asks for what it needs at a colour text terminal or takes every answer from a pipe or the command line.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Debian's names of the processors built for.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps finds the libraries of the host's architecture only: a
    # cross-built package names what the cross toolchain's program needs, the
    # libraries of Debian 12, whose compiler builds it.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
