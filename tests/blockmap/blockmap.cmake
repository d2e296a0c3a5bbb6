# The drawing tests read their output back with the DXF decoder and check
# whole drawings with ezdxf; the files they draw come from the writers of
# result and model data files.
target_sources(vrk_test_support PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/dxf_groups.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ezdxf_reader.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/result_file_writer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/model_file_writer.cpp)

vrk_test(blockmap_drawing_test
  SOURCES map_prologue_test.cpp map_sheet_test.cpp block_map_test.cpp
  LIBS vrk_blockmap vrk_screen vrk_test_support)
