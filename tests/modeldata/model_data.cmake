target_sources(vrk_test_support PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/model_file_writer.cpp)
vrk_test(model_data_test SOURCES model_data_test.cpp LIBS vrk_modeldata vrk_test_support)
