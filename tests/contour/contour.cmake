# The contour tests trace grids into memory and read the groups back with
# the DXF decoder; whole drawings are loaded by ezdxf.
target_sources(vrk_test_support PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/dxf_groups.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ezdxf_reader.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/result_file_writer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/model_file_writer.cpp)

vrk_test(contour_tracing_test
  SOURCES contour_tracing_test.cpp
  LIBS vrk_contour vrk_screen vrk_test_support)
vrk_test(contour_map_test
  SOURCES contour_map_test.cpp
  LIBS vrk_contour vrk_screen vrk_test_support)
