# Each subsystem folder is one static library made of every source file in it,
# so adding a file never means editing a CMakeLists.txt shared with other work.
function(zorbenu_library name folder)
  file(GLOB _sources CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
  list(FILTER _sources INCLUDE REGEX "\\.(cpp|qrc)$")
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_link_libraries(${name} PUBLIC zorbenu_options ${ARGN})
  else()
    # A subsystem whose first source has not landed yet still links.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zorbenu_options ${ARGN})
  endif()
endfunction()

# One test program per source folder; every TEST becomes its own ctest case.
function(zorbenu_test_suite name folder)
  file(GLOB _sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE zorbenu_test_support ${ARGN})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
