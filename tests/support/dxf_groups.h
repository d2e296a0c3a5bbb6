#pragma once
// DXF bytes back to (code, value) lists, for the drawing tests: ASCII or
// binary, recognised by the binary sentinel.  The ASCII decoder also checks
// the fixed layout of every line (code in 3 columns, integers in 6, reals in
// 15, CR LF line ends), so a drawing test catches a malformed group without
// comparing bytes.  On top: the entities of a section, found and counted by
// type and layer.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::test {

enum class DxfKind { integer, real, text };

// What kind of value a group code carries in a drawing of release 12.
DxfKind dxf_kind_of(int code);

struct DxfGroup {
  int code = 0;
  DxfKind kind = DxfKind::text;
  std::int64_t integer = 0;
  double real = 0;  // ASCII: the float nearest the digits, widened
  std::string text;  // the bytes of a text group, as in the file
  // ASCII only: the value line as written (not compared).
  std::string line;

  // Same code, kind and value of that kind.
  friend bool operator==(const DxfGroup& a, const DxfGroup& b);
};

// Expectations: text(0, "LINE"), integer(62, -7), real(10, 2.5).
DxfGroup text(int code, std::string_view value);
DxfGroup integer(int code, std::int64_t value);
// A float value widened exactly; the reals of the drawings are floats.
DxfGroup real(int code, double value);

std::ostream& operator<<(std::ostream& out, const DxfGroup& g);
// One group per line, "code value", for failure messages.
std::string describe(const std::vector<DxfGroup>& groups);

struct DxfDecoded {
  bool ok = false;
  bool binary = false;
  std::string error;  // where and why the decoding stopped
  std::vector<DxfGroup> groups;
};

DxfDecoded decode_dxf(const std::vector<std::uint8_t>& bytes);
DxfDecoded decode_dxf(std::string_view bytes);

// One item of a section: the 0 group that opens it (its type) and every
// group up to the next 0 group.
struct DxfEntity {
  std::string type;
  std::vector<DxfGroup> groups;  // after the 0 group, in file order

  std::string layer() const { return text(8); }
  bool has(int code) const { return find(code) != nullptr; }
  int count(int code) const;
  // The nth group (from 0) with this code, or nullptr.
  const DxfGroup* find(int code, int nth = 0) const;
  // Values of the nth group with this code; NaN, empty, 0 when absent.
  double real(int code, int nth = 0) const;
  std::string text(int code, int nth = 0) const;
  std::int64_t integer(int code, int nth = 0) const;
  // The codes of the groups, in order (e.g. {8, 10, 20, 40, 1}).
  std::vector<int> codes() const;
};

// The items of section `name` (ENTITIES, BLOCKS, HEADER, TABLES): empty when
// the section is missing.
std::vector<DxfEntity> dxf_section(const std::vector<DxfGroup>& groups, std::string_view name = "ENTITIES");
std::vector<DxfEntity> dxf_entities(const std::vector<DxfGroup>& groups);

// The entities of a type ("" = any) on a layer ("" = any).
std::vector<DxfEntity> select(const std::vector<DxfEntity>& entities, std::string_view type,
                              std::string_view layer = {});
std::size_t count(const std::vector<DxfEntity>& entities, std::string_view type, std::string_view layer = {});
std::map<std::string, int> count_by_type(const std::vector<DxfEntity>& entities);
std::map<std::string, int> count_by_layer(const std::vector<DxfEntity>& entities);

// The value of a header variable ($LIMMIN ...): the groups after its 9 group.
std::vector<DxfGroup> header_variable(const std::vector<DxfGroup>& groups, std::string_view name);

}  // namespace vrk::test
