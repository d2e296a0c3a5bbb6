#include "batch/options.h"

#include <cstdio>

#include "base/code_page_866.h"
#include "base/number_text.h"
#include "batch/gis_module.h"

namespace vrk {
namespace {

constexpr std::size_t kNumberField = 12;

// The screens' number fields: 12 characters that parse as a number.
bool read_number_field(std::string_view text, float& value) {
  // Length is checked before the padding, because resize would cut "1234567890123" to its first 12
  // digits and let it pass.
  if (text.empty() || text.size() > kNumberField) return false;
  std::string field(text);
  field.resize(kNumberField, ' ');
  // Starts as a failure, so the number counts only when parse_real12 has set this to 0.
  int error = 1;
  value = parse_real12(field, error);
  return error == 0;
}

// A whole number of a scale or of the contour frequency: above 0, written
// without a point.
bool whole_field(std::string_view text) {
  float v = 0;
  // The point is looked for in the text and not in the value, so "100.0" is refused although it is
  // whole.
  return read_number_field(text, v) && v > 0 && text.find('.') == std::string_view::npos;
}

struct Parser {
  std::span<const std::string_view> args;
  // The argument being read. value moves it onto the option's value, and the step in run then
  // passes over both.
  std::size_t at = 0;
  ParsedOptions out{};

  // Returns false so that a handler can record its error and end in one statement.
  bool fail(std::string error) {
    out.ok = false;
    out.error = std::move(error);
    return false;
  }
  // Takes the next argument whatever it looks like: in "--title --binary" the title is "--binary".
  bool value(std::string_view name, std::string& v) {
    if (at + 1 >= args.size()) return fail(std::string(name) + ": a value is missing");
    v = std::string(args[++at]);
    return true;
  }
  // A text of a form field of `width` characters.
  bool text(std::string_view name, std::size_t width, std::optional<std::string>& field) {
    std::string v, cp866, error;
    if (!value(name, v)) return false;
    if (!text_in_866(v, cp866, error)) return fail(std::string(name) + ": " + error);
    // The width is counted after the conversion, at one byte a character, so 60 Cyrillic letters
    // fit a title although they take 120 bytes in UTF-8.
    if (cp866.size() > width)
      return fail(std::string(name) + ": at most " + std::to_string(width) + " characters, not " +
                  std::to_string(cp866.size()));
    field = cp866;
    return true;
  }
  // Units of the model per mm of drawing: a number above the missing value.
  bool units(std::string_view name, std::optional<std::string>& field) {
    std::string v;
    if (!value(name, v)) return false;
    float f = 0;
    // The comparison is negated so that a value that is not a number, which compares false with
    // everything, is refused as well.
    if (!read_number_field(v, f) || !(f > kMissingValue))
      return fail(std::string(name) + ": a number above 0 of at most 12 characters, not \"" + v + "\"");
    // The field keeps what was typed; the number was read for the check alone.
    field = v;
    return true;
  }
  bool scale(std::string_view name, std::optional<std::string>& numerator, std::optional<std::string>& denominator) {
    std::string v;
    if (!value(name, v)) return false;
    const auto colon = v.find(':');
    // Cuts at the first colon and checks each side as a field of its own. "1:500" is kept as the
    // texts "1" and "500", while "1:" fails on its empty side.
    if (colon == std::string::npos || !whole_field(v.substr(0, colon)) || !whole_field(v.substr(colon + 1)))
      return fail(std::string(name) + ": N:D, two whole numbers above 0 of at most 12 digits, not \"" + v + "\"");
    numerator = v.substr(0, colon);
    denominator = v.substr(colon + 1);
    return true;
  }
  bool whole(std::string_view name, int low, int high, int& target) {
    std::string v;
    if (!value(name, v)) return false;
    float f = 0;
    // The range is tested on the float, before the cast below, so a value too large for an int is
    // not converted.
    if (!whole_field(v) || !read_number_field(v, f) || f < static_cast<float>(low) || f > static_cast<float>(high))
      return fail(std::string(name) + ": a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                  ", not \"" + v + "\"");
    target = static_cast<int>(f);
    return true;
  }

  static bool set(bool& flag, bool to) {
    flag = to;
    return true;
  }

  bool option(std::string_view a) {
    BatchOptions& o = out.options;
    if (a == "--binary" || a == "--ascii") {
      o.file_type_given = true;
      return set(o.binary, a == "--binary");
    }
    if (a == "--codepage") {
      std::string v;
      if (!value(a, v)) return false;
      if (v != "866" && v != "1251") return fail("--codepage: 866 or 1251, not \"" + v + "\"");
      o.windows_cyrillic = v == "1251";
      o.codepage_given = true;
      return true;
    }
    if (a == "--declare-codepage") return set(o.declare_code_page, true);
    if (a == "--upright-labels") return set(o.upright_labels, true);
    if (a == "--label-gaps") return set(o.label_gaps, true);
    if (a == "--full-coordinates") return set(o.full_coordinates, true);
    if (a == "--level-elevation") return set(o.level_elevation, true);
    if (a == "--modern") {
      o.declare_code_page = o.upright_labels = o.label_gaps = o.full_coordinates = o.level_elevation = true;
      return set(o.modern, true);
    }
    if (a == "--model-coordinates") return set(o.model_coordinates, true);
    if (a == "--variable") return whole(a, 1, 3, o.variable);
    if (a == "--variance") return set(o.variance, true);
    if (a == "--units-per-mm") return units(a, o.units_per_mm);
    if (a == "--vert-units-per-mm") return units(a, o.vert_units_per_mm);
    if (a == "--scale") return scale(a, o.scale_numerator, o.scale_denominator);
    if (a == "--vert-scale") return scale(a, o.vert_scale_numerator, o.vert_scale_denominator);
    if (a == "--density") {
      int d = 0;
      if (!whole(a, 1, 7, d)) return false;
      o.density = std::string(args[at]);
      return true;
    }
    if (a == "--title") return text(a, 60, o.title);
    if (a == "--subtitle") return text(a, 60, o.subtitle);
    if (a == "--arrow") return text(a, 10, o.arrow);
    if (a == "--arrow2") return text(a, 10, o.arrow2);
    if (a == "--arrow3") return text(a, 10, o.arrow3);
    if (a == "--arrow4") return text(a, 10, o.arrow4);
    if (a == "--format") {
      std::string v;
      if (!value(a, v)) return false;
      if (!gis_format_from_name(v, o.format)) return fail("--format: dxf, gpkg, geojson, shp or gtiff, not \"" + v + "\"");
      return true;
    }
    if (a == "--srs") {
      if (!value(a, o.srs)) return false;
      if (o.srs.empty()) return fail("--srs: an empty spatial reference");
      return true;
    }
    if (a == "-o") {
      if (!value(a, o.output)) return false;
      if (o.output.empty()) return fail("-o: an empty name");
      return true;
    }
    if (a == "--outdir") {
      if (!value(a, o.outdir)) return false;
      if (o.outdir.empty()) return fail("--outdir: an empty name");
      return true;
    }
    if (a == "--keep-extension") return set(o.keep_extension, true);
    if (a == "-j") return whole(a, 1, 1024, o.jobs);
    if (a == "--threads") return whole(a, 1, 256, o.threads);
    if (a == "--info") return set(o.info, true);
    if (a == "-h" || a == "--help") return set(o.help, true);
    if (a == "--version") return set(o.version, true);
    return fail("unknown option " + std::string(a));
  }

  void run() {
    out.ok = true;
    bool only_names = false;
    for (at = 0; at < args.size(); ++at) {
      const std::string_view a = args[at];
      if (!only_names && a == "--") {
        only_names = true;
      } else if (!only_names && a.size() > 1 && a[0] == '-') {
        if (!option(a)) return;
      } else {
        out.options.results.emplace_back(a);
      }
    }
    const BatchOptions& o = out.options;
    if (o.help || o.version) return;
    if (o.results.empty()) {
      fail("no result file named");
    } else if (!o.output.empty() && o.results.size() > 1) {
      fail("-o names the drawing of one result, not of " + std::to_string(o.results.size()));
    } else if (!o.output.empty() && !o.outdir.empty()) {
      fail("-o and --outdir together: -o names the whole path");
    } else if (!o.output.empty() && o.keep_extension) {
      fail("-o and --keep-extension together: -o names the whole path");
    } else if (!o.srs.empty() && o.format == GisFormat::dxf) {
      fail("--srs: a DXF drawing carries no spatial reference (--format gpkg, geojson, shp or gtiff)");
    } else if (!o.srs.empty()) {
      // Checked by GDAL when its module loads; when it does not, each
      // export says why, as every GIS export does.
      std::string error;
      const GisProcedures* gis = gis_procedures(error);
      if (gis != nullptr && !gis->srs_is_known(o.srs, error)) fail(error);
    }
    // What --modern asks of the file unless the file's own options say
    // otherwise, before or after it.
    if (out.ok && o.modern) {
      BatchOptions& m = out.options;
      if (!m.file_type_given) m.binary = false;
      if (!m.codepage_given) m.windows_cyrillic = true;
    }
  }
};

}  // namespace

// Stops at the first character that cannot be used, leaving the part converted so far in cp866, so
// cp866 is of use only when this returns true.
bool text_in_866(std::string_view utf8, std::string& cp866, std::string& error) {
  cp866.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const char32_t c = next_utf8(utf8, pos);
    std::uint8_t byte = 0;
    // U+FFFD stands for a broken sequence here, but it may also be written out in the text as its
    // own three bytes. Comparing the bytes tells the two apart, and the written one goes on to the
    // check below.
    if (c == 0xFFFD && utf8.substr(start, pos - start) != "\xEF\xBF\xBD") {
      error = "the text is not UTF-8";
      return false;
    }
    // Control characters are refused both before and after the conversion, the byte being tested
    // as well as the code point. A tab is reported as U+0009.
    if (c < 0x20 || c == 0x7F || !unicode_to_cp866(c, byte) || byte < 0x20 || byte == 0x7F) {
        char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      error = "the character \"" + std::string(utf8.substr(start, pos - start)) + "\" (" + code +
              ") is not in code page 866";
      return false;
    }
    cp866 += static_cast<char>(byte);
  }
  return true;
}

ParsedOptions parse_batch_options(std::span<const std::string_view> args) {
  Parser p{args};
  p.run();
  return p.out;
}

std::string_view batch_usage() {
  return "usage: vrkexport [options] RESULT...\n"
         "       vrkexport --info RESULT...\n"
         "The drawing of each result takes its name with the extension replaced by\n"
         "\".DXF\", in the current directory.\n"
         "  -o FILE               the drawing of the one result, exactly this path\n"
         "  --outdir DIR          the drawings in DIR (made, with its parents, when\n"
         "                        missing)\n"
         "  --keep-extension      NAME.KRG draws NAME_KRG.DXF and NAME.KRP draws\n"
         "                        NAME_KRP.DXF, so that both are written\n"
         "  -j N                  N exports at once (default: the number of processors)\n"
         "  --threads N           N threads make each drawing (default 1)\n"
         "  --binary | --ascii    binary DXF (default) or ASCII DXF\n"
         "  --codepage 866|1251   the code page of the texts (default 866)\n"
         "  --variable N          the variable 1, 2 or 3 (default: the form's first)\n"
         "  --variance            its kriging variance\n"
         "  --units-per-mm U      model units per mm of drawing (default 1)\n"
         "  --vert-units-per-mm V the same up the vertical axis (default 1)\n"
         "  --scale N:D           the scale inscribed (default 1:1000)\n"
         "  --vert-scale N:D      the vertical scale inscribed (default 1:1000)\n"
         "  --title T             the title (at most 60 characters)\n"
         "  --subtitle S          the sub-title (at most 60 characters)\n"
         "  --arrow T             the head of the directing arrow (at most 10)\n"
         "  --arrow2 T            its tail\n"
         "  --arrow3 T, --arrow4 T  the ends of a cross-section's horizontal arrow\n"
         "  --density D           contours between the main ones, 1 to 7 (default 3)\n"
         "  --declare-codepage    the header names the code page of the texts\n"
         "  --upright-labels      every contour label reads left to right\n"
         "  --label-gaps          the contour is broken under its label\n"
         "  --full-coordinates    coordinate labels with every integer digit\n"
         "  --level-elevation     each contour carries its level as its elevation\n"
         "  --modern              all five above, and what today's readers open:\n"
         "                        ASCII and code page 1251 (unless --binary or\n"
         "                        --codepage says otherwise), the switched-off\n"
         "                        layers frozen, every text drawn CONTINUOUS\n"
         "  --model-coordinates   every coordinate and size in model units (the\n"
         "                        sheet times the units per mm), reals at full\n"
         "                        precision\n"
         "  --format F            dxf (default), or for a GIS: gpkg (NAME.gpkg), geojson\n"
         "                        or shp (a directory NAME, one file a layer), gtiff\n"
         "                        (NAME.tif, the grid); model coordinates\n"
         "  --srs S               the spatial reference of those (EPSG:N, WKT, PROJ)\n"
         "  --info                what each result's header holds, no drawing\n"
         "  -h, --help            this text\n"
         "  --version             the version\n";
}

}  // namespace vrk
