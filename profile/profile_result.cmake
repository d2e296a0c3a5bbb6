target_sources(vrk_profile PRIVATE ${CMAKE_CURRENT_LIST_DIR}/profile_result.cpp)
# The profile records are the grid records of one row, read by the same loop.
target_link_libraries(vrk_profile PUBLIC vrk_blockmap)
