#pragma once
// A shared module loaded while the program runs (dlopen), so that what it
// needs is loaded only when it is used: vrkexport's GIS writer and GDAL's
// libraries behind it.  Every symbol is bound at the load, so that a
// module that does not fit fails there, with the loader's words, and not
// at a call in the middle of an export.  A module stays loaded until the
// process ends.

#include <string>

namespace vrk {

struct SharedModuleLoad {
  void* module = nullptr;  // null when it could not be loaded
  bool missing = false;    // no file of that name
  std::string error;       // the loader's words (dlerror) when null
};

SharedModuleLoad load_shared_module(const std::string& path);

// The address of `name` in a loaded module; null, with `error` the
// loader's words, when it has none.
void* shared_module_symbol(void* module, const char* name, std::string& error);

}  // namespace vrk
