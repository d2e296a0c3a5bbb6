vrk_test(map_parameters_test
  SOURCES map_parameters_test.cpp
  LIBS vrk_map_forms vrk_test_support)
