# The help viewer, the file list chooser and the DOS wildcard match.
target_sources(vrk_screen PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/wildcard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_chooser.cpp)
