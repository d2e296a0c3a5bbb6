# The result file, raw grid and levels of the comparison with gdal_contour.
add_executable(contour_inputs ${CMAKE_CURRENT_LIST_DIR}/contour_inputs.cpp)
target_link_libraries(contour_inputs PRIVATE vrk_contour vrk_test_support)
