target_sources(vrk_test_support PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/result_file_writer.cpp)
target_link_libraries(vrk_test_support PUBLIC vrk_result)
vrk_test(result_header_test
  SOURCES result_header_test.cpp
  LIBS vrk_result vrk_test_support)
