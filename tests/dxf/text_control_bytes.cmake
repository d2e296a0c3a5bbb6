vrk_test(text_control_bytes_test
  SOURCES text_control_bytes_test.cpp
  LIBS vrk_dxf)
