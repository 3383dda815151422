# Benchmarks, built with the project but never run by ctest: see the README's benchmark command.
find_package(benchmark REQUIRED)

add_executable(logic_bench ${CMAKE_CURRENT_LIST_DIR}/logic_bench.cpp)
target_link_libraries(logic_bench PRIVATE zk_game zk_platform_recording benchmark::benchmark)
