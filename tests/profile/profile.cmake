# The profile drawings are read back with the DXF decoder and, whole, with
# ezdxf; the result and model data files come from the test writers.
target_sources(vrk_test_support PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/dxf_groups.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ezdxf_reader.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/result_file_writer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/model_file_writer.cpp)

vrk_test(profile_drawing_test
  SOURCES profile_parameters_test.cpp profile_sheet_test.cpp profile_data_points_test.cpp profile_export_test.cpp
  LIBS vrk_profile vrk_screen vrk_test_support)
