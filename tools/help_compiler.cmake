# The help compiler and the help file it makes from the help texts at build
# time: vrkacad.hlp, next to the programs.
add_library(vrk_help_source STATIC ${CMAKE_CURRENT_LIST_DIR}/help_source.cpp)
target_include_directories(vrk_help_source PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vrk_help_source PUBLIC vrk_screen_text)

add_executable(help_compiler ${CMAKE_CURRENT_LIST_DIR}/help_compiler.cpp)
target_link_libraries(help_compiler PRIVATE vrk_help_source)
set_target_properties(help_compiler PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)

set(VRK_HELP_SOURCE ${PROJECT_SOURCE_DIR}/screen/help/vrkacad_help.txt)
set(VRK_HELP_FILE ${PROJECT_BINARY_DIR}/bin/vrkacad.hlp)
add_custom_command(OUTPUT ${VRK_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/bin
  COMMAND help_compiler ${VRK_HELP_SOURCE} ${VRK_HELP_FILE}
  DEPENDS help_compiler ${VRK_HELP_SOURCE}
  COMMENT "Compiling the help texts into vrkacad.hlp"
  VERBATIM)
add_custom_target(vrkacad_help ALL DEPENDS ${VRK_HELP_FILE})
