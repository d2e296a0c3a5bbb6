vrk_test(number_text_test
  SOURCES number_text_test.cpp
  LIBS vrk_screen_text)
