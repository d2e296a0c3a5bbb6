#pragma once
// Results of every drawing kind for the tests of whole exports: a 10 x 8
// grid of the sample header (a profile: one row of 10 stations), values
// rising to the right, the model data file beside them.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {

// Writes the result `name` of `form` and `kind` (in `subdir` of dir when one
// is given) and TEST.MDL beside it.
inline void write_result(const ScratchDir& dir, const std::string& name, ResultForm form, DrawingKind kind,
                         const std::string& subdir = "") {
  ResultHeader h = sample_result_header(form);
  h.drawing_kind = kind;
  std::vector<ResultRecord> records;
  if (is_profile_kind(kind)) {
    h.nrows = 1;
    std::vector<float> values;
    for (int i = 0; i < h.ncols; ++i) values.push_back(1200.0f + 700.0f * static_cast<float>(i));
    records = profile_records(values, 4);
  } else {
    for (int row = 1; row <= h.nrows; ++row)
      for (int col = 1; col <= h.ncols; ++col)
        records.push_back(
            record_at(col, row, 150.0f + 90.0f * static_cast<float>(col) + 20.0f * static_cast<float>(row)));
  }
  if (!subdir.empty()) std::filesystem::create_directories(dir.path() / subdir);
  const std::string where = subdir.empty() ? name : subdir + "/" + name;
  write_result_file(dir.file(where), h, records);
  dir.write(subdir.empty() ? "TEST.MDL" : subdir + "/TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
}

// The name of the result of `form` and `kind` in a set of every kind: B0.KRG
// .. B6.KRG for block results, P0.KRP .. P6.KRP for point results.
inline std::string kind_result_name(ResultForm form, DrawingKind kind) {
  const bool block = form == ResultForm::block_result;
  return std::string(block ? "B" : "P") + std::to_string(kind) + (block ? ".KRG" : ".KRP");
}

}  // namespace vrk::test
