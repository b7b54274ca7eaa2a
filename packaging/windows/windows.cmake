# The Windows program's face, included by the top-level CMakeLists.txt in a Windows
# build: the icon (drawn by the build machine's make-icons, the same pictures as the
# Linux icons), the version resource from debian/changelog's version, the manifest, the
# README of the zip and the installer with Windows line ends, and the installer's script
# (tools/build-windows.sh runs makensis on it).
set(RAVOK_HOST_MAKE_ICONS "" CACHE FILEPATH
  "make-icons built for the build machine (tools/build-windows.sh builds it)")
if(NOT RAVOK_HOST_MAKE_ICONS)
  message(FATAL_ERROR "a Windows build needs RAVOK_HOST_MAKE_ICONS, the build machine's "
    "make-icons, to draw the icon: use tools/build-windows.sh")
endif()

set(_windows_dir ${CMAKE_BINARY_DIR}/packaging/windows)
add_custom_command(OUTPUT ${_windows_dir}/ravok.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_windows_dir}
  COMMAND ${RAVOK_HOST_MAKE_ICONS} --ico ${_windows_dir}/ravok.ico 16 32 48 64 128 256
  DEPENDS ${RAVOK_HOST_MAKE_ICONS}
  COMMENT "Drawing the Windows icon")

# Version resources take four numbers: the version's first three, then 0.
string(REGEX MATCHALL "[0-9]+" _numbers "${RAVOK_VERSION}")
list(APPEND _numbers 0 0 0)
list(SUBLIST _numbers 0 3 _numbers)
list(JOIN _numbers "," RAVOK_VERSION_COMMAS)
list(JOIN _numbers "." RAVOK_VERSION_DOTS)
set(RAVOK_COPYRIGHT "Copyright (C) 2026 The Ravok Team")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ravok.manifest.in ${_windows_dir}/ravok.manifest @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ravok.rc.in ${_windows_dir}/ravok.rc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ravok.nsi.in ${_windows_dir}/ravok.nsi @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${_windows_dir}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
set_source_files_properties(${_windows_dir}/ravok.rc PROPERTIES
  OBJECT_DEPENDS "${_windows_dir}/ravok.ico;${_windows_dir}/ravok.manifest")

target_sources(ravok PRIVATE ${_windows_dir}/ravok.rc)
# A windowed program: no console window of its own when started from Explorer (the
# platform borrows the starter's console for --help and --version). Builds of one
# commit give the same bytes: no link time stamp, no build folder in the program.
set_target_properties(ravok PROPERTIES WIN32_EXECUTABLE TRUE)
target_link_options(ravok PRIVATE -Wl,--no-insert-timestamp)
