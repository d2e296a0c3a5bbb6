#include "base/shared_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

namespace vrk {

SharedModuleLoad load_shared_module(const std::string& path) {
  SharedModuleLoad load;
  // RTLD_LOCAL: the module's own libraries stay out of the way of any
  // later one's symbols.
  load.module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (load.module != nullptr) return load;
  const char* words = ::dlerror();
  load.error = words != nullptr ? words : "the module could not be loaded";
  struct stat st;
  load.missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  return load;
}

void* shared_module_symbol(void* module, const char* name, std::string& error) {
  ::dlerror();
  void* address = ::dlsym(module, name);
  if (address == nullptr) {
    const char* words = ::dlerror();
    error = words != nullptr ? words : std::string("no symbol ") + name;
  }
  return address;
}

}  // namespace vrk
