#pragma once
// The answers of the options to the forms of one result: what the map,
// cross-section or profile form would have been given, checked against
// the result's header as the form checks it (the quantity among those the
// header offers, the size warnings).

#include <span>
#include <string>
#include <vector>

#include "batch/options.h"
#include "drawing/drawing_settings.h"
#include "drawing/export_file.h"
#include "drawing/map_parameters.h"
#include "dxf/group_writer.h"
#include "profile/profile_parameters.h"
#include "results/result_header.h"

namespace vrk {

// Everything one export is given.
struct PreparedExport {
  ExportAnswers answers;
  DrawingSettings settings;
  OutputTarget target;
  // The size warnings the form would have asked, accepted.
  std::vector<std::string> warnings;
};

// The answers for a result of `header` (a drawing kind of 0..6); false with
// `error` when the quantity asked is not one the header offers (naming
// those it offers) or a scale inscription would not fit its 30 characters.
bool prepare_export(const BatchOptions& options, const ResultHeader& header, PreparedExport& out, std::string& error);

// The quantities the form of the header offers, as options
// ("--variable 1", "--variable 1 --variance", ...), in the order F5 gives.
std::vector<std::string> offered_quantities(const ResultHeader& header);

}  // namespace vrk
