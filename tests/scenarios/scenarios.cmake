# Whole-game runs: each test starts the real program headless with a script and reads its dumps.
file(GLOB scenario_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(scenario_sources)
    add_executable(scenario_tests ${scenario_sources} ${CMAKE_CURRENT_LIST_DIR}/../support/TestMain.cpp)
    # The game's headers give the screen and button ids the dumps carry.
    target_link_libraries(scenario_tests PRIVATE GTest::gtest game slidetown_stb)
    target_compile_definitions(scenario_tests PRIVATE SLIDETOWN_BINARY="$<TARGET_FILE:slidetown>")
    add_dependencies(scenario_tests slidetown)
    gtest_discover_tests(scenario_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endif()
