#pragma once
// The command line of vrkexport, read into one record without touching the
// machine: every answer of the screens is an option, with the screens'
// defaults.  Texts are turned from UTF-8 into code page 866 here, and every
// number is read by the rule of its form field, so that what is refused
// is refused before any result is opened.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gis/gis_format.h"

namespace vrk {

struct BatchOptions {
  // The output target window: binary DXF, code page 866 texts.  Given
  // (--binary or --ascii, --codepage) they hold against --modern.
  bool binary = true;
  bool windows_cyrillic = false;
  bool file_type_given = false;
  bool codepage_given = false;
  // The drawing choices for today's readers (--modern sets them all, and
  // asks for ASCII, code page 1251, frozen switched-off layers and
  // continuous texts).
  bool declare_code_page = false;
  bool upright_labels = false;
  bool label_gaps = false;
  bool full_coordinates = false;
  bool level_elevation = false;
  bool modern = false;
  // The drawing in model units at full precision.
  bool model_coordinates = false;

  // The quantity: variable 1..3 (0: the one the form offers first) and
  // whether its kriging variance is drawn.
  int variable = 0;
  bool variance = false;
  // The number fields as typed (at most 12 characters, already checked);
  // unset: the form's default.
  std::optional<std::string> units_per_mm, vert_units_per_mm;
  std::optional<std::string> scale_numerator, scale_denominator;
  std::optional<std::string> vert_scale_numerator, vert_scale_denominator;
  std::optional<std::string> density;
  // Texts in code page 866.
  std::optional<std::string> title, subtitle;
  // --arrow: the head of the directing arrow (over the vertical arrow of a
  // cross-section); --arrow2 its tail; --arrow3, --arrow4 the left and
  // right ends of a cross-section's horizontal arrow.
  std::optional<std::string> arrow, arrow2, arrow3, arrow4;

  // --format: a DXF drawing, or the result's layers (its grid) for a GIS;
  // --srs: the spatial reference those carry (none when empty).
  GisFormat format = GisFormat::dxf;
  std::string srs;

  std::string output;  // -o: the one drawing's path exactly as given
  std::string outdir;  // --outdir: where the drawings go (made when missing)
  // --keep-extension: the drawing of NAME.KRG is NAME_KRG.DXF, so that the
  // block and the point result of one name draw two files.
  bool keep_extension = false;
  int jobs = 0;        // -j; 0: the number of processors
  int threads = 1;     // --threads: threads that make each drawing
  bool info = false;   // --info: the headers, no drawing
  bool help = false;
  bool version = false;  // --version: the version line, nothing else
  std::vector<std::string> results;
};

struct ParsedOptions {
  bool ok = false;
  BatchOptions options;
  std::string error;  // when not ok: what is wrong, naming the option
};

// Reads the arguments after the program's name.
ParsedOptions parse_batch_options(std::span<const std::string_view> args);

// The usage text.
std::string_view batch_usage();

// The code page 866 form of a UTF-8 text, or an error naming the first
// character that has no place in it (a control character neither).
bool text_in_866(std::string_view utf8, std::string& cp866, std::string& error);

}  // namespace vrk
