target_sources(vrk_profile PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/profile_parameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_data_points.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_export.cpp)
