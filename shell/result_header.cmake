target_sources(vrk_result PRIVATE ${CMAKE_CURRENT_LIST_DIR}/result_header.cpp)
