vrk_test(dxf_direct_groups_test
  SOURCES direct_groups_test.cpp
  LIBS vrk_dxf vrk_test_support)
