#include "screen/form_field.h"

namespace vrk {
namespace {

// The editor works on cell positions 0 .. 1999 in screen order; moving
// right from the last cell wraps to the first.
int position(int row, int col) {
  int p = ((row - 1) * kScreenColumns + (col - 1)) % kScreenCells;
  return p < 0 ? p + kScreenCells : p;
}
int row_of(int p) { return p / kScreenColumns + 1; }
int col_of(int p) { return p % kScreenColumns + 1; }
int next(int p) { return (p + 1) % kScreenCells; }
int previous(int p) { return (p + kScreenCells - 1) % kScreenCells; }

// The first and the last cell of the field that holds p, on p's row.
int field_first(const Screen& s, int p) {
  const std::uint8_t a = s.cells[static_cast<std::size_t>(p)].attribute;
  while (col_of(p) > 1 && s.cells[static_cast<std::size_t>(p - 1)].attribute == a) --p;
  return p;
}
int field_last(const Screen& s, int p) {
  const std::uint8_t a = s.cells[static_cast<std::size_t>(p)].attribute;
  while (col_of(p) < kScreenColumns && s.cells[static_cast<std::size_t>(p + 1)].attribute == a) ++p;
  return p;
}

struct Editor {
  Screen& s;
  int p;                    // the cursor
  std::uint8_t field_attr;  // the colour of the cell the key started on

  std::uint8_t attr(int q) const { return s.cells[static_cast<std::size_t>(q)].attribute; }
  Cell& cell(int q) { return s.cells[static_cast<std::size_t>(q)]; }
  bool same(int q) const { return attr(q) == field_attr; }

  // The nearest cell after (before) p of the colour; p itself when none.
  int right_of(int q, std::uint8_t a) const {
    for (int i = 0, r = next(q); i < kScreenCells; ++i, r = next(r))
      if (attr(r) == a) return r;
    return q;
  }
  int left_of(int q) const {
    for (int i = 0, r = previous(q); i < kScreenCells; ++i, r = previous(r))
      if (same(r)) return r;
    return q;
  }
  // The first cell of the run of the colour that holds q, in screen order.
  int field_start(int q) const {
    const int from = q;
    for (int i = 0; i < kScreenCells; ++i) {
      int r = previous(q);
      if (!same(r) || r == from) break;
      q = r;
    }
    return q;
  }
  // The first and the last cell of the field on this row (q in it).
  int field_start_in_row(int q) const { return field_first(s, q); }
  int field_end_in_row(int q) const { return field_last(s, q); }

  void down(int step) {
    int r = row_of(p), c = col_of(p);
    for (int i = 0; i < kScreenCells; ++i) {
      r += step;
      if (r > kScreenRows) {
        r = 1;
        c = c == kScreenColumns ? 1 : c + 1;
      } else if (r < 1) {
        r = kScreenRows;
        c = c == 1 ? kScreenColumns : c - 1;
      }
      if (same(position(r, c))) break;
    }
    p = position(r, c);
  }

  void enter() {
    int r = row_of(p);
    for (int i = 0; i < kScreenRows; ++i) {
      r = r == kScreenRows ? 1 : r + 1;
      for (int c = 1; c <= kScreenColumns; ++c) {
        if (same(position(r, c))) {
          p = position(r, c);
          return;
        }
      }
    }
  }

  void home() {
    int first = position(row_of(p), 1);
    for (int q = first; q < p; ++q) {
      if (same(q)) {
        p = q;
        return;
      }
    }
  }

  // The cell after the last character of the field's text (its last cell
  // when the text fills it, its first when it is blank), so that what is
  // typed next goes on after the text.
  void end() {
    const int first = field_start_in_row(p);
    const int last = field_end_in_row(p);
    int q = last;
    while (q >= first && cell(q).character == ' ') --q;
    p = q < first ? first : q == last ? last : q + 1;
  }

  void tab() {
    int q = p;
    int i = 0;
    for (; i < kScreenCells && same(q); ++i) q = next(q);
    if (i == kScreenCells) return;  // the whole screen is one colour
    p = right_of(q, field_attr);
  }

  void back_tab() {
    int start = field_start(p);
    int q = left_of(start);
    p = field_start(q);
  }

  // The characters of cells from .. to move one cell left (the one at
  // `from` is lost) or right (the one at `to` is lost); the freed cell
  // becomes a blank.  Attributes stay where they are.
  void shift_left(int from, int to) {
    for (int q = from; q < to; ++q) cell(q).character = cell(q + 1).character;
    cell(to).character = ' ';
  }
  void shift_right(int from, int to) {
    for (int q = to; q > from; --q) cell(q).character = cell(q - 1).character;
    cell(from).character = ' ';
  }
};

}  // namespace

int edit_key(Screen& s, Key key) {
  Editor e{s, position(s.row, s.col), 0};
  e.field_attr = e.attr(e.p);
  if (key.character >= 32) {
    e.cell(e.p) = Cell{key.character, s.attribute};
    // Typing stops at the field's end: the cursor stays on its last cell
    // rather than running on into the next field.
    if (col_of(e.p) < kScreenColumns && e.attr(e.p + 1) == s.attribute) e.p += 1;
  } else if (key.character == 13) {
    e.enter();
  } else if (key.character == 9) {
    e.tab();
  } else if (key.character == 8) {
    if (col_of(e.p) > 1 && e.same(e.p - 1)) {
      e.shift_left(e.p - 1, e.field_end_in_row(e.p));
      e.p -= 1;
    }
  } else if (key.character != 0) {
    return 1;
  } else {
    switch (key.scan) {
      case kScanRight: e.p = e.right_of(e.p, e.field_attr); break;
      case kScanLeft: e.p = e.left_of(e.p); break;
      case kScanDown: e.down(1); break;
      case kScanUp: e.down(-1); break;
      case kScanHome: e.home(); break;
      case kScanEnd: e.end(); break;
      case kScanTab: e.back_tab(); break;
      case kScanDel: e.shift_left(e.p, e.field_end_in_row(e.p)); break;
      case kScanIns: e.shift_right(e.p, e.field_end_in_row(e.p)); break;
      default: return 1;
    }
  }
  set_cursor(s, row_of(e.p), col_of(e.p));
  return 0;
}

namespace {

bool typed_at(const FormEdit& f, int first) {
  for (int i = 0; i < f.typed_count; ++i)
    if (f.typed[static_cast<std::size_t>(i)] == first) return true;
  return false;
}
void mark_typed(FormEdit& f, int first) {
  if (typed_at(f, first) || f.typed_count >= FormEdit::kMaxFields) return;
  f.typed[static_cast<std::size_t>(f.typed_count++)] = static_cast<std::int16_t>(first);
}

bool changes_text(Key k) {
  return k.character == 8 || (k.character == 0 && (k.scan == kScanDel || k.scan == kScanIns));
}

}  // namespace

int edit_form_key(Screen& s, FormEdit& f, Key key) {
  const int p = position(s.row, s.col);
  const int first = field_first(s, p);
  if (first != f.field) {
    f.field = static_cast<std::int16_t>(first);
    f.fresh = true;
    f.full = false;
  }
  if (key.character >= 32) {
    if (f.full) return 0;
    if (f.fresh && !typed_at(f, first)) {
      for (int q = first, last = field_last(s, p); q <= last; ++q) s.cells[static_cast<std::size_t>(q)].character = ' ';
      set_cursor(s, row_of(first), col_of(first));
    }
    mark_typed(f, first);
    const bool at_last = position(s.row, s.col) == field_last(s, position(s.row, s.col));
    const int result = edit_key(s, key);
    f.fresh = false;
    f.full = at_last;
    return result;
  }
  const int result = edit_key(s, key);
  if (result != 0) return result;
  if (changes_text(key)) mark_typed(f, first);
  const int now = field_first(s, position(s.row, s.col));
  f.full = false;
  if (now == first) {
    f.fresh = false;
  } else {
    f.field = static_cast<std::int16_t>(now);
    f.fresh = true;
  }
  return 0;
}

bool field_typed(const FormEdit& f, const Screen& s, int row, int col) {
  return typed_at(f, field_first(s, position(row, col)));
}

void name_key_filter(Key& key) {
  // Letters keep their case: on a case-sensitive file system a folded name
  // would miss every lower-case file.
  if (key.character == 0x7F) key = Key{0, 0};
}

void number_key_filter(Key& key) {
  std::uint8_t c = key.character;
  if (c <= 0x20 || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E') return;
  // The E key and the letters like E in the Russian layout, and the
  // full-stop key of that layout.
  if (c == 'e' || c == 0x85 || c == 0x93 || c == 0xA5 || c == 0xE3) {
    key.character = 'E';
  } else if (c == 0xEE) {
    key.character = '.';
  } else {
    key = Key{0, 0};
  }
}

}  // namespace vrk
