# The change drive/path window and the configuration file.
target_sources(vrk_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/directory_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configuration.cpp)
