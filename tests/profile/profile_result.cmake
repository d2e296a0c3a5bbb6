vrk_test(profile_result_test
  SOURCES profile_result_test.cpp
  LIBS vrk_profile vrk_test_support)
