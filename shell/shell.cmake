# The entry and export loop of vrkacad, the file selection, the output
# target window and the export table; the program itself.
target_sources(vrk_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/output_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_table.cpp)
target_link_libraries(vrk_shell PUBLIC vrk_map_forms vrk_blockmap vrk_profile vrk_contour)

add_executable(vrkacad ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vrkacad PRIVATE vrk_shell vrk_terminal)
target_compile_options(vrkacad PRIVATE -fno-exceptions)
if(TARGET vrkacad_help)
  add_dependencies(vrkacad vrkacad_help)
endif()

# The default configuration (sound on) next to the program in the build tree
# too, so that the program runs from build/bin as it runs installed.
configure_file(${CMAKE_CURRENT_LIST_DIR}/config.vrk ${PROJECT_BINARY_DIR}/bin/config.vrk COPYONLY)

# Installed, vrkacad finds config.vrk and vrkacad.hlp in its own directory:
# the three stand together in <prefix>/lib/vrkacad, and <prefix>/bin/vrkacad
# is a link to the program.
install(TARGETS vrkacad RUNTIME DESTINATION lib/vrkacad)
install(FILES ${PROJECT_BINARY_DIR}/bin/vrkacad.hlp ${CMAKE_CURRENT_LIST_DIR}/config.vrk DESTINATION lib/vrkacad)
install(CODE [[
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  file(CREATE_LINK ../lib/vrkacad/vrkacad "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/vrkacad" SYMBOLIC)
  message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/vrkacad -> ../lib/vrkacad/vrkacad")
]])

# dumpset and upconv go to <prefix>/bin; their folders come after this one,
# so the rule runs once the whole project is read.
function(vrk_install_command_line_programs)
  foreach(program dumpset upconv)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION bin)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vrk_install_command_line_programs)
