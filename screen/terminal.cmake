# The ncursesw console: only vrkacad and the terminal test program link it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VRK_NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
target_sources(vrk_terminal PRIVATE ${CMAKE_CURRENT_LIST_DIR}/terminal_console.cpp)
target_link_libraries(vrk_terminal PUBLIC PkgConfig::VRK_NCURSESW)
