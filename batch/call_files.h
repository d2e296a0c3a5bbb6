#pragma once
// The files of one vrkexport call as the kernel resolves their names: the
// place each drawing goes, and the files the call reads (every result and
// the model data file each names).  Names are never made normal as texts:
// "sub/../MAP.DXF" with `sub` a link is where the kernel takes it.

#include <string>
#include <vector>

#include "base/file_system.h"

namespace vrk {

// The place a drawing's name leads to, its links followed: the identity of
// the directory it stands in and its name there, as one text.  Two drawings
// of one place have one key; a place whose directory cannot be looked at
// keys by the name as given (its export then says why it fails).
std::string drawing_place_key(FileSystem& files, const std::string& drawing);

// A file the call reads, as a report names it, and its identity.
struct CallInput {
  std::string what;  // "the result MAP.KRG", "the model data file in/TEST.MDL of in/MAP.KRG"
  FileIdentity id;
};

// Every result of the call and the model data file each names, found
// beside it in any letter case, that can be looked at (what cannot be
// looked at cannot be read either: its export says why); a result whose
// header cannot be read names no model data file.
std::vector<CallInput> call_inputs(FileSystem& files, const std::vector<std::string>& results);

// The input of the call that the earlier file of the drawing's name is (the
// same device and file number, through its links), or nullptr.  `inputs`
// sorted by identity, as call_inputs gives them.
const CallInput* input_at(FileSystem& files, const std::string& drawing, const std::vector<CallInput>& inputs);

}  // namespace vrk
