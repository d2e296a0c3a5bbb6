# The decoder of DXF bytes and the ezdxf check belong to every drawing test.
target_sources(vrk_test_support PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/dxf_groups.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ezdxf_reader.cpp)
target_compile_definitions(vrk_test_support PRIVATE VRK_SOURCE_DIR_AT_BUILD="${PROJECT_SOURCE_DIR}")

vrk_test(dxf_test
  SOURCES group_writer_test.cpp byte_sink_test.cpp primitives_test.cpp profile_prologue_test.cpp
    dxf_groups_test.cpp
  LIBS vrk_dxf vrk_test_support)
vrk_test(dxf_ezdxf_test
  SOURCES ezdxf_test.cpp
  LIBS vrk_dxf vrk_test_support)
