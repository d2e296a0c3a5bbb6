#pragma once
// Why a run of a command-line program failed, in plain words, for the one
// line that dumpset and upconv write to standard error before "Return code
// 1" ("cannot open NOFILE.MDL: No such file or directory").  The first cause
// is kept: the cleanup after a failure, and the failures that follow from
// it, add nothing.

#include <string>
#include <utility>

#include "base/status.h"

namespace vrk {

// A text as one line: a control character (of a file name that holds a
// line end, say) shows as "?".
inline std::string one_line(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

class FailureCause {
 public:
  // Notes `text` unless a cause is known already; answers Status::failed.
  Status fail(std::string text) {
    if (text_.empty()) text_ = std::move(text);
    return Status::failed;
  }
  // `what`, then ": " and the system's words for the cause the failure
  // carries ("cannot open NOFILE.MDL: No such file or directory").
  Status fail(Status failure, std::string what) {
    const std::string words = cause_text(failure);
    if (!words.empty()) what += ": " + words;
    (void)fail(std::move(what));
    return vrk::failed(failure) ? failure : Status::failed;
  }
  bool known() const { return !text_.empty(); }
  const std::string& text() const { return text_; }
  std::string line() const { return one_line(text_); }

 private:
  std::string text_;
};

}  // namespace vrk
