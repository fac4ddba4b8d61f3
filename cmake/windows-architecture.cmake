# What differs between the two Windows builds, decided here alone by the processor the
# toolchain builds for: the manifest's processorArchitecture (Windows refuses to start a
# program whose manifest names another processor than its own, a side-by-side error), the zip's
# name, and the Wine prefix the tests run in (a 32-bit one for the 32-bit program, as old
# applications and PlayOnLinux keep them).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(PROJECT1_MANIFEST_ARCHITECTURE amd64)
  set(PROJECT1_ZIP_ARCHITECTURE x86_64)
  set(PROJECT1_WINEARCH win64)
  set(PROJECT1_WINDOWS_BITS 64)  # the guides' "for 64-bit Windows"
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(PROJECT1_MANIFEST_ARCHITECTURE x86)
  set(PROJECT1_ZIP_ARCHITECTURE x86)
  set(PROJECT1_WINEARCH win32)
  set(PROJECT1_WINDOWS_BITS 32)
else()
  message(FATAL_ERROR "No Windows build for the processor ${CMAKE_SYSTEM_PROCESSOR}")
endif()
# The release scripts read the zip's architecture from this file, as the version from
# version.txt.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/windows-architecture.txt
     CONTENT "@PROJECT1_ZIP_ARCHITECTURE@\n" @ONLY)
