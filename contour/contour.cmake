target_sources(vrk_contour PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/contour_levels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contour_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contour_tracing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contour_map.cpp)
