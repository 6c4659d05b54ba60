set(TESSELLAR_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/run_test.sh)

# tessellar_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable; every TEST becomes a CTest case that runs with a fresh temporary
# data directory (TESSELLAR_DATA_DIR) and the headless drivers, never a player's own files.
function(tessellar_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Test files share heavy headers (GoogleTest, JSON, HTTP) whose templates every file would
  # instantiate and compile again; compiled in batches, the test code builds in half the time.
  # A fixture in a file's anonymous namespace then sits in an included file, which GCC would warn
  # of (subobject-linkage) though each file's names stay its own.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest_main GTest::gmock
    Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    TESSELLAR_RESOURCE_DIR="${TESSELLAR_RESOURCE_DIR}"
    TESSELLAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TESSELLAR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The environment goes through a launcher: gtest_discover_tests splits a multi-variable
  # ENVIRONMENT property into separate arguments, so only the first variable reached the test.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "sh;${TESSELLAR_TEST_LAUNCHER};${TESSELLAR_RESOURCE_DIR}")
  # Parameterised cases are named by their suites' name generators; a printed parameter would
  # put raw bytes (pointers among them) into the test's name, which then changes every build.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# tessellar_add_bench(NAME SOURCES a.cpp LIBS lib1)
function(tessellar_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE TESSELLAR_RESOURCE_DIR="${TESSELLAR_RESOURCE_DIR}")
endfunction()
