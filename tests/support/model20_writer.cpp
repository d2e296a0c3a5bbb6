/*
 * Builds byte images of old-format files for tests, each at fixed offsets. A builder first sizes a
 * zero-filled buffer and then fills it through the put functions, which throw when a field would
 * end past the buffer. Bytes that no put touches therefore stay zero. The buffer sizes and the
 * offsets have to be changed together.
 */
#include "tests/support/model20_writer.h"

#include "base/little_endian.h"

namespace vrk::test {

namespace {
// The n bytes of a field at `at`; at() stops a test that places a field
// past the end of its file image.
std::uint8_t* field(Bytes& out, std::size_t at, std::size_t n) {
  out.at(at + n - 1);
  return out.data() + at;
}
}  // namespace

void put16(Bytes& out, std::size_t at, int v) { put_le16(field(out, at, 2), static_cast<std::uint16_t>(v)); }
void put32(Bytes& out, std::size_t at, std::int32_t v) { put_le32(field(out, at, 4), static_cast<std::uint32_t>(v)); }
void put_real(Bytes& out, std::size_t at, float v) { put_le_real(field(out, at, 4), v); }
// Cuts a longer text at width and fills a shorter one with spaces; no terminator or length is
// stored.
void put_text(Bytes& out, std::size_t at, const std::string& s, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.at(at + i) = i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
}

Bytes model20_bytes(const Model20Layout& layout) {
  const int nvar = layout.nvar.value_or(static_cast<int>(layout.names.size()));
  const int ncomment = layout.ncomment.value_or(static_cast<int>(layout.comments.size()));
  const int npoints = layout.npoints.value_or(static_cast<int>(layout.points.size()));
  // The values per point follow the names actually listed, not an overriding nvar, so a false
  // header count leaves the body unchanged. A negative ncoord counts as no coordinates here but
  // still goes into the header as given.
  const std::size_t numbers = static_cast<std::size_t>(layout.ncoord > 0 ? layout.ncoord : 0) + layout.names.size();
  // With 2 coordinates, 1 name, no comments and 3 points this is 42 + 10 + 0 + 4 * 3 * 3 = 88
  // bytes.
  Bytes out(42 + 10 * layout.names.size() + 60 * layout.comments.size() + 4 * numbers * layout.points.size(), 0);
  put16(out, 0, layout.version);
  put16(out, 2, layout.ncoord);
  put16(out, 4, nvar);
  put16(out, 6, npoints);
  put16(out, 8, ncomment);
  for (std::size_t c = 0; c < 3; ++c) put_real(out, 10 + 4 * c, layout.steps[c]);
  put_text(out, 22, layout.title, 20);
  std::size_t at = 42;
  // The argument advances at and takes the step back again, so the names land at 42, 52, 62 and at
  // ends just past the last one.
  for (const auto& n : layout.names) put_text(out, (at += 10) - 10, n, 10);
  for (const auto& c : layout.comments) put_text(out, (at += 60) - 60, c, 60);
  for (const auto& p : layout.points) {
    for (std::size_t i = 0; i < numbers; ++i, at += 4) put_real(out, at, i < p.size() ? p[i] : 0.0f);
  }
  // Resizing comes last because the puts above need the full buffer.
  if (layout.length) out.resize(*layout.length, 0);
  return out;
}

Bytes trend20_bytes(const Trend20Layout& layout) {
  // 20 bytes of flags, 20 of types and five blocks of 60: slot 1 has its coefficients at 100, and
  // the last real ends at 340.
  Bytes out(340, 0);
  for (std::size_t v = 0; v < 5; ++v) {
    put32(out, 4 * v, layout.flags[v]);
    put32(out, 20 + 4 * v, layout.types[v]);
    for (std::size_t i = 0; i < 15; ++i) put_real(out, 40 + 60 * v + 4 * i, layout.coefficients[v][i]);
  }
  return out;
}

Bytes variogram20_bytes(const std::vector<Variogram20Record>& records) {
  // In each record the lags fill 50 to 849, the values 850 to 1649 and the pairs 1650 to 2049.
  // Bytes 14 to 17 and 22 to 33 are left zero.
  Bytes out(2050 * records.size(), 0);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const Variogram20Record& rec = records[r];
    const std::size_t base = 2050 * r;
    put16(out, base, rec.variable);
    put32(out, base + 2, rec.present);
    put_real(out, base + 6, rec.at6);
    put_real(out, base + 10, rec.at10);
    put_real(out, base + 18, rec.angle);
    put_real(out, base + 34, rec.at34);
    put_real(out, base + 38, rec.at38);
    put_real(out, base + 42, rec.sill);
    put_real(out, base + 46, rec.at46);
    for (std::size_t k = 0; k < 5; ++k) {
      for (std::size_t i = 0; i < 40; ++i) {
        put_real(out, base + 50 + 160 * k + 4 * i, rec.directions[k].lags[i]);
        put_real(out, base + 850 + 160 * k + 4 * i, rec.directions[k].values[i]);
        put16(out, base + 1650 + 80 * k + 2 * i, rec.directions[k].pairs[i]);
      }
    }
  }
  return out;
}

Bytes prior_model20_bytes(const std::array<PriorModel20Variable, 5>& variables) {
  Bytes out(420, 0);
  for (std::size_t i = 0; i < 5; ++i) {
    const PriorModel20Variable& p = variables[i];
    // Counting from 1 skips the two 10-byte tables in front: selectors start at 20, flag words at
    // 120 and reals at 220, and the last real ends at 420.
    const std::size_t v = i + 1;
    put16(out, 2 * i, p.present);
    put16(out, 10 + 2 * i, p.kind);
    for (std::size_t k = 0; k < 10; ++k) {
      put16(out, 20 * v + 2 * k, p.selectors[k]);
      put16(out, 100 + 20 * v + 2 * k, p.flag_words[k]);
      put_real(out, 180 + 40 * v + 4 * k, p.reals[k]);
    }
  }
  return out;
}

}  // namespace vrk::test
