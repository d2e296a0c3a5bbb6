# Files found whatever the case of their names: the vrkacad drawings and
# upconv share it.
target_sources(vrk_screen_text PRIVATE ${CMAKE_CURRENT_LIST_DIR}/file_name_case.cpp)
