#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace vrk::test {
namespace {

constexpr std::string_view kStartDirectory = "/mem";

// The directory part of an absolute key ("/" for "/x").
std::string parent_of(const std::string& key) {
  auto slash = key.rfind('/');
  return slash == 0 ? std::string("/") : key.substr(0, slash);
}

}  // namespace

// Joins a relative name to the current directory, then drops empty and "." parts and lets ".."
// remove the part before it; at the root ".." has no effect. From /mem, "a/../b//c" becomes
// /mem/b/c, and an empty name becomes /mem itself.
std::string MemoryFileSystem::key(std::string_view name) const {
  std::string base = current_.empty() ? std::string(kStartDirectory) : current_;
  std::string joined = !name.empty() && name.front() == '/' ? std::string(name) : base + "/" + std::string(name);
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= joined.size()) {
    std::size_t next = joined.find('/', at);
    if (next == std::string::npos) next = joined.size();
    std::string part = joined.substr(at, next - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = next + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? std::string("/") : out;
}

bool MemoryFileSystem::is_directory(const std::string& k) const {
  if (k == "/" || k == key(".") || directories_.count(k) > 0) return true;
  const std::string prefix = k + "/";
  // Keys with one prefix are adjacent in the sorted map, so the first key not below "/mem/d/"
  // tells whether any file lies under /mem/d. Such a directory vanishes with its last file unless
  // it was added or is current.
  auto it = files_.lower_bound(prefix);
  return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void MemoryFileSystem::put(std::string_view name, Bytes bytes) {
  // A new vector is made rather than the old one overwritten, so open handles and linked names
  // keep the earlier bytes.
  files_[key(name)] = std::make_shared<Bytes>(std::move(bytes));
}

void MemoryFileSystem::add_directory(std::string_view name) { directories_.insert(key(name)); }

std::optional<MemoryFileSystem::Bytes> MemoryFileSystem::contents(std::string_view name) const {
  auto it = files_.find(key(name));
  if (it == files_.end()) return std::nullopt;
  return *it->second;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> out;
  for (const auto& [name, data] : files_) out.push_back(name);
  return out;
}

MemoryFileSystem::OpenFile* MemoryFileSystem::find(FileHandle handle) {
  auto it = handles_.find(handle.id);
  return it == handles_.end() ? nullptr : &it->second;
}

FileHandle MemoryFileSystem::add_handle(std::shared_ptr<Bytes> data, bool writable) {
  FileHandle h;
  h.id = next_handle_++;
  handles_[h.id] = OpenFile{std::move(data), 0, writable};
  return h;
}

Status MemoryFileSystem::open(std::string_view name, OpenMode mode, FileHandle& handle) {
  const std::string k = key(name);
  if (name.empty() || is_directory(k) || !is_directory(parent_of(k))) return Status::failed;
  auto it = files_.find(k);
  switch (mode) {
    case OpenMode::read:
    case OpenMode::read_write:
      if (it == files_.end()) return Status::failed;
      handle = add_handle(it->second, mode == OpenMode::read_write);
      return Status::ok;
    case OpenMode::create_new:
      if (it != files_.end()) return Status::failed;
      [[fallthrough]];
    case OpenMode::scratch:
      // Made anew: another name of the earlier file keeps its bytes.
      if (it != files_.end()) files_.erase(it);
      it = files_.end();
      [[fallthrough]];
    case OpenMode::create:
      if (it == files_.end()) {
        it = files_.emplace(k, std::make_shared<Bytes>()).first;
      } else {
        // The existing vector is emptied in place, which linked names and open handles see at
        // once; the positions of those handles stay where they were.
        it->second->clear();
      }
      handle = add_handle(it->second, true);
      return Status::ok;
  }
  return Status::failed;
}

Status MemoryFileSystem::read(FileHandle handle, void* buffer, std::size_t n, std::size_t& count) {
  count = 0;
  OpenFile* f = find(handle);
  if (!f) return Status::failed;
  const std::uint64_t size = f->data->size();
  // A position at or past the end reads as end of file: ok with a count of 0. The test also keeps
  // the subtraction below from wrapping.
  if (f->position < size) {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - f->position));
    std::memcpy(buffer, f->data->data() + f->position, count);
    f->position += count;
  }
  return Status::ok;
}

Status MemoryFileSystem::write(FileHandle handle, const void* buffer, std::size_t n) {
  OpenFile* f = find(handle);
  if (!f || !f->writable) return Status::failed;
  if (n == 0) return Status::ok;
  const std::uint64_t end = f->position + n;
  // Files of the tests are small; a write far beyond any of them is a
  // fault of the caller, refused as a full disk would.
  if (end > (std::uint64_t{1} << 31)) return Status::failed;
  // A gap left by seeking past the end is filled with zeros: with 4 bytes, a seek to 10 and a
  // write of 2 give 12 bytes, of which 4 to 9 are zero.
  if (f->data->size() < end) f->data->resize(static_cast<std::size_t>(end));
  std::memcpy(f->data->data() + f->position, buffer, n);
  f->position = end;
  return Status::ok;
}

Status MemoryFileSystem::seek(FileHandle handle, std::uint64_t offset) {
  OpenFile* f = find(handle);
  if (!f) return Status::failed;
  f->position = offset;
  return Status::ok;
}

Status MemoryFileSystem::length(FileHandle handle, std::uint64_t& size) {
  OpenFile* f = find(handle);
  if (!f) return Status::failed;
  size = f->data->size();
  return Status::ok;
}

Status MemoryFileSystem::truncate(FileHandle handle) {
  OpenFile* f = find(handle);
  if (!f || !f->writable || f->position > (std::uint64_t{1} << 31)) return Status::failed;
  // The length becomes the handle's position, so this extends the file with zeros when the
  // position lies past the end.
  f->data->resize(static_cast<std::size_t>(f->position));
  return Status::ok;
}

Status MemoryFileSystem::close(FileHandle handle) {
  return handles_.erase(handle.id) == 1 ? Status::ok : Status::failed;
}

Status MemoryFileSystem::remove(std::string_view name) {
  return files_.erase(key(name)) == 1 ? Status::ok : Status::failed;
}

Status MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  const std::string a = key(from), b = key(to);
  auto it = files_.find(a);
  // An existing target is refused, unlike in replace. The parent is tested while the source still
  // has its name, so d/x can become d/y even when x alone makes d a directory.
  if (it == files_.end() || files_.count(b) > 0 || is_directory(b) || !is_directory(parent_of(b)))
    return Status::failed;
  if (a == b) return Status::ok;
  std::shared_ptr<Bytes> data = it->second;
  files_.erase(it);
  files_.emplace(b, std::move(data));
  return Status::ok;
}

Status MemoryFileSystem::link(std::string_view existing, std::string_view new_name) {
  const std::string a = key(existing), b = key(new_name);
  auto it = files_.find(a);
  if (it == files_.end() || files_.count(b) > 0 || is_directory(b) || !is_directory(parent_of(b)))
    return Status::failed;
  // Both names get the same vector, and same_file recognises them by that pointer.
  files_.emplace(b, it->second);
  return Status::ok;
}

Status MemoryFileSystem::replace(std::string_view from, std::string_view to) {
  const std::string a = key(from), b = key(to);
  auto it = files_.find(a);
  if (it == files_.end() || is_directory(b) || !is_directory(parent_of(b))) return Status::failed;
  auto target = files_.find(b);
  // As rename(2): two names of one file stay both.
  if (target != files_.end() && target->second == it->second) return Status::ok;
  // The pointer is copied out first because the erase destroys the map entry that holds it.
  std::shared_ptr<Bytes> data = it->second;
  files_.erase(it);
  files_[b] = std::move(data);
  return Status::ok;
}

bool MemoryFileSystem::exists(std::string_view name) {
  const std::string k = key(name);
  return files_.count(k) > 0 || is_directory(k);
}

Status MemoryFileSystem::create_unique(std::string_view directory, std::string& name, FileHandle& handle) {
  std::string dir(directory);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (!is_directory(key(dir.empty() ? std::string_view(".") : std::string_view(dir)))) return Status::failed;
  for (;;) {
    // The name keeps the caller's form of the directory: "sub" gives sub/vrk100000, an empty one
    // gives vrk100000. The counter runs on between calls, so the name of a file just removed is
    // not handed out again at once.
    std::string candidate = dir + "vrk" + std::to_string(100000 + unique_counter_++);
    if (!exists(candidate)) {
      if (failed(open(candidate, OpenMode::create_new, handle))) return Status::failed;
      name = candidate;
      return Status::ok;
    }
  }
}

Status MemoryFileSystem::list_files(std::string_view directory, std::vector<std::string>& names) {
  names.clear();
  const std::string k = key(directory.empty() ? std::string_view(".") : directory);
  if (!is_directory(k)) return Status::failed;
  // The root already ends in a slash; "//" would match no key.
  const std::string prefix = k == "/" ? k : k + "/";
  for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    std::string rest = it->first.substr(prefix.size());
    // Files in subdirectories and names beginning with a dot are left out: of /mem/a, /mem/.b and
    // /mem/d/c, listing /mem gives only a.
    if (rest.find('/') == std::string::npos && rest.front() != '.') names.push_back(rest);
  }
  return Status::ok;  // the map keeps them sorted by name
}

Status MemoryFileSystem::change_directory(std::string_view path) {
  const std::string k = key(path);
  if (!is_directory(k)) return Status::failed;
  current_ = k;
  return Status::ok;
}

Status MemoryFileSystem::current_directory(std::string& path) {
  path = key(".");
  return Status::ok;
}

Status MemoryFileSystem::sync(FileHandle handle) { return find(handle) ? Status::ok : Status::failed; }

Status MemoryFileSystem::sync_directory(std::string_view directory) {
  return is_directory(key(directory.empty() ? std::string_view(".") : directory)) ? Status::ok : Status::failed;
}

Status MemoryFileSystem::resolve(std::string_view name, std::string& path) {
  if (name.empty()) return Status::failed;
  // The name is returned as given, neither made absolute nor checked for existence.
  path = std::string(name);
  return Status::ok;
}

Status MemoryFileSystem::identity(std::string_view name, FileIdentity& id) {
  const std::string k = key(name);
  if (auto it = files_.find(k); it != files_.end()) {
    id = FileIdentity{1, reinterpret_cast<std::uintptr_t>(it->second.get())};
    return Status::ok;
  }
  if (!is_directory(k)) return Status::failed;
  id = FileIdentity{2, std::hash<std::string>{}(k)};
  return Status::ok;
}

Status MemoryFileSystem::copy_mode(std::string_view from, FileHandle to) {
  return files_.count(key(from)) > 0 && find(to) != nullptr ? Status::ok : Status::failed;
}

}  // namespace vrk::test
