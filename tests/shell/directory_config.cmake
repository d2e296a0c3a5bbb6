vrk_test(directory_config_test
  SOURCES directory_dialog_test.cpp configuration_test.cpp
  LIBS vrk_shell vrk_test_support)
