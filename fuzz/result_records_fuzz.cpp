// A result file through the header reader and the record loops of both
// forms, as every export reads it: each record handed on must lie inside
// the export's grid, and the profile reading must fill its stations only.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "results/grid_result.h"
#include "fuzz/fuzz_support.h"
#include "results/profile_result.h"
#include "results/result_header.h"
#include "tests/support/memory_file_system.h"

namespace {

using vrk::Status;

void read_records(vrk::test::MemoryFileSystem& files, vrk::FileHandle h, const vrk::ResultHeader& header) {
  const int ncols = header.ncols, nrows = header.nrows;
  for (int choice = 0; choice <= 6; ++choice) {
    for (bool block : {true, false}) {
      VRK_FUZZ_CHECK(!failed(files.seek(h, vrk::kResultHeaderSize)));
      std::uint64_t handed = 0;
      auto keep = [&](const vrk::GridCell& cell) {
        VRK_FUZZ_CHECK(cell.col >= 1 && cell.col <= ncols && cell.row >= 1 && cell.row <= nrows);
        ++handed;
      };
      vrk::CellReadSummary summary;
      vrk::Status s = block ? vrk::read_block_cells(files, h, header, choice, keep, &summary)
                            : vrk::read_point_cells(files, h, header, choice, keep, &summary);
      VRK_FUZZ_CHECK(!failed(s));  // the memory file system reports no read error
      VRK_FUZZ_CHECK(summary.handed == handed);
    }
  }
  for (int choice = 1; choice <= 5; ++choice) {
    VRK_FUZZ_CHECK(!failed(files.seek(h, vrk::kResultHeaderSize)));
    vrk::ProfileResult profile;
    if (failed(vrk::read_profile_result(files, h, header, choice, 1.0f, 2.0f, profile))) continue;
    // Every station is readable (the sanitizer sees any reading past the
    // arrays); a station without a record holds the marks of none.
    for (int i = 0; i < profile.station_count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (profile.station_flag[at] == -1 && profile.station_value[at] != 1.0e-30f)
        VRK_FUZZ_CHECK(header.form == vrk::ResultForm::block_result);  // a block's own flag may be -1
      if (header.form == vrk::ResultForm::point_result)
        VRK_FUZZ_CHECK(profile.station_flag[at] == 1 || profile.station_flag[at] == -1);
    }
    (void)vrk::profile_quantity_name(header, choice);
    (void)vrk::profile_quantity_units(header, choice);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::test::MemoryFileSystem files;
  files.put("R.KRG", data, size);
  vrk::FileHandle h;
  VRK_FUZZ_CHECK(!failed(files.open("R.KRG", vrk::OpenMode::read, h)));
  std::optional<vrk::ResultForm> form;
  if (!failed(vrk::read_result_form(files, h, form)) && form) {
    VRK_FUZZ_CHECK(!failed(files.seek(h, 0)));
    vrk::ResultHeader header;
    if (!failed(vrk::read_result_header(files, h, *form, header))) read_records(files, h, header);
  }
  VRK_FUZZ_CHECK(!failed(files.close(h)));
  return 0;
}
