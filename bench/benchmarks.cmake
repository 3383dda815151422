# Benchmarks, built with the project but never run by ctest: see the README's benchmark command.
find_package(benchmark REQUIRED)

add_executable(logic_bench ${CMAKE_CURRENT_LIST_DIR}/logic_bench.cpp)
target_link_libraries(logic_bench PRIVATE zk_game zk_platform_recording benchmark::benchmark)

# The whole game on the real SDL platform (software renderer): CPU per title and play frame.
if(TARGET zk_platform_sdl)
  add_executable(frame_bench ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
  target_link_libraries(frame_bench PRIVATE zk_game zk_platform_sdl benchmark::benchmark)
endif()

# The software rasteriser's row kernels on each path the CPU has.
if(TARGET zk_platform_sdl)
  add_executable(pixel_rows_bench ${CMAKE_CURRENT_LIST_DIR}/pixel_rows_bench.cpp)
  target_link_libraries(pixel_rows_bench PRIVATE zk_platform_sdl benchmark::benchmark)
endif()

# Frame pacing without vsync on the real platform: 600 presents against the clock.
if(TARGET zk_platform_sdl)
  add_executable(pacing_bench ${CMAKE_CURRENT_LIST_DIR}/pacing_bench.cpp)
  target_link_libraries(pacing_bench PRIVATE zk_platform_sdl)
endif()

# What the machine charges a 60 Hz program before any work: the floor under the frame figures.
if(UNIX)
  add_executable(machine_floor ${CMAKE_CURRENT_LIST_DIR}/machine_floor.cpp)
endif()

# What the title music alone costs, played by SDL_mixer on the dummy device: the floor under idle.
add_executable(music_floor ${CMAKE_CURRENT_LIST_DIR}/music_floor.cpp)
target_link_libraries(music_floor PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_MIXER)
