#pragma once
// The exports of both front ends, one row per result form and group of
// drawing kinds: the question each asks and its drawing.

#include <span>

#include "drawing/export_file.h"

namespace vrk {

std::span<const ExportRow> export_table();

}  // namespace vrk
