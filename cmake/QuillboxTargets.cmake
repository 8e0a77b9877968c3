# Helpers shared by the folder CMakeLists files.

# Every .cpp of a source folder goes into its library, so adding a file needs no CMake edit.
function(qb_folder_library target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(NOT sources)
    # A folder whose first file has not been written yet still gives a library.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# Fails the configure step when a target, or anything it links, names Qt.
function(qb_forbid_qt)
  foreach(target IN LISTS ARGN)
    set(pending ${target})
    set(seen "")
    while(pending)
      list(POP_FRONT pending current)
      if(current IN_LIST seen OR NOT TARGET ${current})
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(libs ${current} LINK_LIBRARIES)
      get_target_property(ilibs ${current} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS libs ilibs)
        if(lib MATCHES "Qt")
          message(FATAL_ERROR "${target} must not link Qt, but ${current} links ${lib}")
        endif()
        if(TARGET ${lib})
          list(APPEND pending ${lib})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# Journals and recovery copies that tests leave go to the build folder, never to the user's own
# state folder, where the next real start would find them.
set(QB_TEST_ENV "LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;QB_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state")
# A failed check aborts the test that meets it.
set(QB_FATAL_CHECKS "QB_CHECKS_FATAL=set:1")

# One GoogleTest executable per test folder, from every *_test.cpp in it.
function(qb_gtest_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE QB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The discovery flattens a list given as a property, so each case would get only its first
  # entry; the environment is set on the discovered cases by a script that ctest reads after them.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_cases)
  set(environment ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment} "set_tests_properties(\${${name}_cases} PROPERTIES ENVIRONMENT \"${QB_TEST_ENV}\"
    ENVIRONMENT_MODIFICATION \"${QB_FATAL_CHECKS}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment})
endfunction()

# One QtTest executable per *_test.cpp (each has its own QTEST_MAIN).
function(qb_qtest_folder prefix)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    set(name ${prefix}_${stem})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Test)
    target_compile_definitions(${name} PRIVATE QB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QB_TEST_ENV}"
      ENVIRONMENT_MODIFICATION "${QB_FATAL_CHECKS}" TIMEOUT 300)
  endforeach()
endfunction()

# Fails the configure step when a source folder includes a header of another folder whose
# library it does not link directly, so that the CMake graph never understates the real one, or
# when a file other than the message box facade (widgets/MessageBoxes.cpp) opens a QMessageBox.
function(qb_check_includes)
  foreach(folder IN LISTS ARGN)
    set(target qb_${folder})
    file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    get_target_property(libs ${target} LINK_LIBRARIES)
    foreach(file IN LISTS files)
      file(STRINGS ${file} boxes REGEX "^#include <QMessageBox>")
      if(boxes AND NOT file MATCHES "/widgets/MessageBoxes\\.cpp$")
        message(FATAL_ERROR "${file} opens message boxes itself; it must go through widgets/MessageBoxes.h")
      endif()
      file(STRINGS ${file} includes REGEX "^#include \"[a-z]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" used ${line})
        if(NOT used STREQUAL folder AND NOT qb_${used} IN_LIST libs)
          message(FATAL_ERROR "${file} includes ${used}/ but ${target} does not link qb_${used}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
