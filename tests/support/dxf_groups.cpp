/*
 * Turns the bytes of a drawing, ASCII or binary, into a flat list of typed groups and answers
 * questions about that list. Decoding starts at the sentinel check, which picks one of two
 * decoders; both ask the same code table for the kind of each value, so everything after them
 * works alike on either form. Section lookup then cuts the flat list into entities, which can be
 * filtered, counted or asked for single values. Decoding stops at the first malformed group with a
 * message saying where, so a caller must look at the ok flag before trusting the groups.
 */
#include "tests/support/dxf_groups.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include "base/little_endian.h"

namespace vrk::test {

// Codes in the gaps between the ranges, such as 8, 100 or 1000, fall through to text. The binary
// decoder takes the length of a value from this answer, so a wrong kind for one code would also
// misplace every group after it.
DxfKind dxf_kind_of(int code) {
  if (code >= 10 && code <= 59) return DxfKind::real;
  if (code >= 60 && code <= 79) return DxfKind::integer;
  if (code >= 90 && code <= 99) return DxfKind::integer;
  if (code >= 110 && code <= 149) return DxfKind::real;
  if (code >= 170 && code <= 179) return DxfKind::integer;
  if (code >= 210 && code <= 239) return DxfKind::real;
  if (code >= 1010 && code <= 1059) return DxfKind::real;
  if (code >= 1060 && code <= 1071) return DxfKind::integer;
  return DxfKind::text;
}

// Compares only the member that the kind selects, and ignores the raw line, so a decoded ASCII
// group can equal one built by the helpers below. Reals must match exactly: an ASCII 0.1 is
// decoded as the float nearest to it, which equals real(40, 0.1f) but not real(40, 0.1).
bool operator==(const DxfGroup& a, const DxfGroup& b) {
  if (a.code != b.code || a.kind != b.kind) return false;
  switch (a.kind) {
    case DxfKind::integer: return a.integer == b.integer;
    case DxfKind::real: return a.real == b.real;
    case DxfKind::text: return a.text == b.text;
  }
  return false;
}

DxfGroup text(int code, std::string_view value) {
  DxfGroup g;
  g.code = code;
  g.kind = DxfKind::text;
  g.text = std::string(value);
  return g;
}

DxfGroup integer(int code, std::int64_t value) {
  DxfGroup g;
  g.code = code;
  g.kind = DxfKind::integer;
  g.integer = value;
  return g;
}

DxfGroup real(int code, double value) {
  DxfGroup g;
  g.code = code;
  g.kind = DxfKind::real;
  g.real = value;
  return g;
}

std::ostream& operator<<(std::ostream& out, const DxfGroup& g) {
  out << g.code << ' ';
  switch (g.kind) {
    case DxfKind::integer: out << g.integer; break;
    case DxfKind::real: {
      // A stream of its own keeps the precision change away from the caller's stream. Nine digits
      // are enough to tell any two different floats apart.
      std::ostringstream r;
      r.precision(9);
      r << g.real;
      out << r.str();
      break;
    }
    case DxfKind::text:
      out << '"';
      // The unsigned type keeps the shift below from giving a negative index for bytes above 0x7F;
      // byte 0x8A prints as \x8A.
      for (unsigned char c : g.text) {
        if (c >= 0x20 && c < 0x7F) {
          out << c;
        } else {
          static const char hex[] = "0123456789ABCDEF";
          out << "\\x" << hex[c >> 4] << hex[c & 15];
        }
      }
      out << '"';
      break;
  }
  return out;
}

std::string describe(const std::vector<DxfGroup>& groups) {
  std::ostringstream out;
  for (const DxfGroup& g : groups) out << g << '\n';
  return out.str();
}

namespace {

// The length is given explicitly because the sentinel ends in a zero byte, which a plain C string
// conversion would drop.
constexpr std::string_view kSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

struct Cursor {
  std::string_view bytes;
  std::size_t pos = 0;
  std::size_t line_number = 0;

  bool at_end() const { return pos >= bytes.size(); }
  // One line ended by CR LF, without them.
  bool line(std::string_view& out) {
    // A lone LF does not end a line but stays in it, so the width checks of the decoder can catch
    // it in number fields.
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) return false;
    out = bytes.substr(pos, end - pos);
    pos = end + 2;
    ++line_number;
    return true;
  }
};

std::string at(std::size_t line, std::string_view what) {
  return "line " + std::to_string(line) + ": " + std::string(what);
}

// A right-justified number field: blanks, then the number, nothing after.
bool parse_integer_field(std::string_view field, std::int64_t& value) {
  std::size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  auto r = std::from_chars(field.data() + i, field.data() + field.size(), value);
  return r.ec == std::errc() && r.ptr == field.data() + field.size();
}

bool parse_real(std::string_view field, double& value) {
  std::size_t b = field.find_first_not_of(' ');
  std::size_t e = field.find_last_not_of(' ');
  if (b == std::string_view::npos) return false;
  std::string_view t = field.substr(b, e - b + 1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  // The reals of the drawings are floats: the six digits stand for the
  // nearest one.
  value = static_cast<float>(value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Reads pairs of lines, a group code and its value. An error returns before ok is set and leaves
// the groups decoded so far in place. Empty input decodes to no groups and is not an error.
DxfDecoded decode_ascii(std::string_view bytes) {
  DxfDecoded d;
  Cursor c{bytes};
  while (!c.at_end()) {
    std::string_view code_line, value_line;
    if (!c.line(code_line)) {
      // The counter covers finished lines only, so the line that lacks its ending is the next one.
      d.error = at(c.line_number + 1, "group code line without CR LF");
      return d;
    }
    std::int64_t code = 0;
    // A code is right-justified in three columns, and a longer one takes just the room it needs: "
    // 8" and "1010" pass, while "8" and "   8" are refused.
    if (code_line.size() < 3 || !parse_integer_field(code_line, code) || (code_line.size() > 3 && code_line[0] == ' ')) {
      d.error = at(c.line_number, "malformed group code \"" + std::string(code_line) + "\"");
      return d;
    }
    if (!c.line(value_line)) {
      d.error = at(c.line_number + 1, "value of group " + std::to_string(code) + " without CR LF");
      return d;
    }
    DxfGroup g;
    g.code = static_cast<int>(code);
    g.kind = dxf_kind_of(g.code);
    g.line = std::string(value_line);
    bool good = true;
    switch (g.kind) {
      case DxfKind::integer:
        // Six asterisks stand for a value too wide for the field.
        good = value_line.size() == 6 && (value_line == "******" || parse_integer_field(value_line, g.integer));
        break;
      case DxfKind::real:
        good = value_line.size() == 15 && parse_real(value_line, g.real);
        break;
      case DxfKind::text:
        g.text = std::string(value_line);
        break;
    }
    if (!good) {
      d.error = at(c.line_number, "malformed value of group " + std::to_string(code) + ": \"" +
                                      std::string(value_line) + "\"");
      return d;
    }
    d.groups.push_back(std::move(g));
  }
  d.ok = true;
  return d;
}

DxfDecoded decode_binary(std::string_view bytes) {
  DxfDecoded d;
  d.binary = true;
  std::size_t p = kSentinel.size();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  while (p < bytes.size()) {
    std::size_t start = p;
    int code = data[p++];
    // The byte 255 announces a code too large for one byte, held in the next two, low byte first:
    // FF F2 03 is code 1010.
    if (code == 255) {
      if (p + 2 > bytes.size()) {
        d.error = "offset " + std::to_string(start) + ": cut extended group code";
        return d;
      }
      code = decode_i16(data + p);
      p += 2;
    }
    DxfGroup g;
    g.code = code;
    g.kind = dxf_kind_of(code);
    // Text needs no fixed size here because its own branch looks for the closing zero byte.
    std::size_t need = g.kind == DxfKind::integer ? 2 : g.kind == DxfKind::real ? 8 : 0;
    if (g.kind == DxfKind::text) {
      std::size_t end = bytes.find('\0', p);
      if (end == std::string_view::npos) {
        d.error = "offset " + std::to_string(start) + ": text of group " + std::to_string(code) + " not ended";
        return d;
      }
      g.text = std::string(bytes.substr(p, end - p));
      p = end + 1;
    } else if (p + need > bytes.size()) {
      d.error = "offset " + std::to_string(start) + ": cut value of group " + std::to_string(code);
      return d;
    } else if (g.kind == DxfKind::integer) {
      g.integer = decode_i16(data + p);
      p += 2;
    } else {
      g.real = decode_f64(data + p);
      p += 8;
    }
    d.groups.push_back(std::move(g));
  }
  d.ok = true;
  return d;
}

}  // namespace

DxfDecoded decode_dxf(std::string_view bytes) {
  // Input shorter than the sentinel gives a shorter substring, fails the comparison and is read as
  // ASCII.
  if (bytes.substr(0, kSentinel.size()) == kSentinel) return decode_binary(bytes);
  return decode_ascii(bytes);
}

DxfDecoded decode_dxf(const std::vector<std::uint8_t>& bytes) {
  return decode_dxf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int DxfEntity::count(int code) const {
  int n = 0;
  for (const DxfGroup& g : groups) n += g.code == code;
  return n;
}

// Counts nth from zero, and lowers it only on groups whose code matches: nth 1 passes over the
// first match and returns the second. The pointer refers into this entity's groups and lasts only
// while they are unchanged.
const DxfGroup* DxfEntity::find(int code, int nth) const {
  for (const DxfGroup& g : groups) {
    if (g.code == code && nth-- == 0) return &g;
  }
  return nullptr;
}

// NaN for a missing or differently typed group makes any equality check on the result fail, so an
// absent coordinate can't pass for 0.
double DxfEntity::real(int code, int nth) const {
  const DxfGroup* g = find(code, nth);
  return g && g->kind == DxfKind::real ? g->real : std::numeric_limits<double>::quiet_NaN();
}

std::string DxfEntity::text(int code, int nth) const {
  const DxfGroup* g = find(code, nth);
  return g && g->kind == DxfKind::text ? g->text : std::string();
}

// A missing group gives 0, just like a stored 0; use count or find where the difference matters.
std::int64_t DxfEntity::integer(int code, int nth) const {
  const DxfGroup* g = find(code, nth);
  return g && g->kind == DxfKind::integer ? g->integer : 0;
}

std::vector<int> DxfEntity::codes() const {
  std::vector<int> out;
  for (const DxfGroup& g : groups) out.push_back(g.code);
  return out;
}

// Each code 0 group opens an entity and supplies its type, and the groups up to the next code 0
// become its contents. So 0 LINE, 8 BOR, 0 ENDSEC gives one LINE holding one group. Groups ahead
// of the first code 0 are dropped, which is why header variables have their own lookup.
std::vector<DxfEntity> dxf_section(const std::vector<DxfGroup>& groups, std::string_view name) {
  std::vector<DxfEntity> out;
  std::size_t i = 0;
  for (; i + 1 < groups.size(); ++i) {
    if (groups[i].code == 0 && groups[i].text == "SECTION" && groups[i + 1].code == 2 && groups[i + 1].text == name)
      break;
  }
  // True only when the search ran out, since a match needs a name group after it; an empty list
  // ends here too.
  if (i + 1 >= groups.size()) return out;
  for (i += 2; i < groups.size(); ++i) {
    const DxfGroup& g = groups[i];
    if (g.code == 0) {
      if (g.text == "ENDSEC" || g.text == "EOF") break;
      out.push_back({g.text, {}});
    } else if (!out.empty()) {
      out.back().groups.push_back(g);
    }
  }
  return out;
}

std::vector<DxfEntity> dxf_entities(const std::vector<DxfGroup>& groups) { return dxf_section(groups, "ENTITIES"); }

// An empty type or layer matches everything, so the two filters can be used singly or together.
std::vector<DxfEntity> select(const std::vector<DxfEntity>& entities, std::string_view type, std::string_view layer) {
  std::vector<DxfEntity> out;
  for (const DxfEntity& e : entities) {
    if ((type.empty() || e.type == type) && (layer.empty() || e.layer() == layer)) out.push_back(e);
  }
  return out;
}

std::size_t count(const std::vector<DxfEntity>& entities, std::string_view type, std::string_view layer) {
  std::size_t n = 0;
  for (const DxfEntity& e : entities) n += (type.empty() || e.type == type) && (layer.empty() || e.layer() == layer);
  return n;
}

std::map<std::string, int> count_by_type(const std::vector<DxfEntity>& entities) {
  std::map<std::string, int> out;
  for (const DxfEntity& e : entities) ++out[e.type];
  return out;
}

std::map<std::string, int> count_by_layer(const std::vector<DxfEntity>& entities) {
  std::map<std::string, int> out;
  for (const DxfEntity& e : entities) ++out[e.layer()];
  return out;
}

// Takes the first variable of that name and collects its groups up to the next code 9 or code 0.
// An unknown name gives an empty list.
std::vector<DxfGroup> header_variable(const std::vector<DxfGroup>& groups, std::string_view name) {
  std::vector<DxfGroup> out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].code != 9 || groups[i].text != name) continue;
    // Moves the outer index as well, which is harmless because the outer loop is left right after.
    for (++i; i < groups.size() && groups[i].code != 9 && groups[i].code != 0; ++i) out.push_back(groups[i]);
    break;
  }
  return out;
}

}  // namespace vrk::test
