# Helpers shared by the subsystem libraries, the programs and the tests.

# velt_add_subsystem(NAME DIR [DEPENDS libs...])
# One static library per subsystem, made of every .cpp below src/DIR. New modules
# are picked up without editing this file.
function(velt_add_subsystem name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${name} SYSTEM PRIVATE ${F2C_INCLUDE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# velt_add_layer(DIR... USES libs...)
# The next layer up: the library velt_DIR of each subsystem DIR, each using the libraries
# after USES, and the layer appended to VELT_LAYERS (siblings joined by commas).
macro(velt_add_layer)
  cmake_parse_arguments(LAYER "" "" "USES" ${ARGN})
  foreach(layer_dir ${LAYER_UNPARSED_ARGUMENTS})
    velt_add_subsystem(velt_${layer_dir} ${layer_dir} DEPENDS ${LAYER_USES})
  endforeach()
  list(JOIN LAYER_UNPARSED_ARGUMENTS "," layer_siblings)
  list(APPEND VELT_LAYERS ${layer_siblings})
endmacro()

# velt_add_program(NAME DIR LIBS...)
# A program whose main unit MAIN__ is called by libf2c's main, installed in bin.
function(velt_add_program name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/apps/${dir}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} ${F2C_LIBRARY} m)
  # Exported symbols let the trace-back name our routines through dladdr.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  # A fast start: the C++ runtime linked in (no libstdc++ and libgcc_s to load and bind)
  # and a position-dependent image (no relocation of its own address tables).
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -no-pie)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# velt_add_module_tests(SUBSYSTEM_DIR LIBS...)
# One GoogleTest program per module folder below tests/SUBSYSTEM_DIR (tests/core/error
# becomes test_core_error), each test case registered with CTest on its own.
function(velt_add_module_tests subdir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${subdir}/*)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${child}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    get_filename_component(module ${child} NAME)
    set(target test_${subdir}_${module})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE velt_test_support ${ARGN}
                          GTest::gtest GTest::gtest_main)
    # A case of a value-parameterised test is named by its suite's name generator; CTest's
    # "pretty" names would append gtest's print of the parameter (bytes of a struct).
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ENVIRONMENT "VELT_TEST_BIN_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()
