#include "upconv/model_conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "modeldata/model_data.h"
#include "base/little_endian.h"
#include "base/critical_error.h"
#include "upconv/file_names.h"

namespace vrk {
namespace {

constexpr const char* kCoordNames[3] = {"X_Coord", "Y_Coord", "Z_Coord"};

std::size_t old_data_start(const OldModelHeader& h) {
  return kOldFixedBytes + 10 * static_cast<std::size_t>(h.nvar) + 60 * static_cast<std::size_t>(h.ncomment);
}

// The description of the converted model (docs/formats.md, "Converted model
// (written) and backup"), its coordinate minima and maxima still unknown.
ModelData describe_model(const OldModelHeader& h, const std::uint8_t* old_head) {
  ModelData d;
  d.header.title = h.title;
  d.header.ncoord = static_cast<std::int16_t>(h.ncoord);
  d.header.nvar = static_cast<std::int16_t>(h.nvar);
  d.header.npoints = static_cast<std::int16_t>(h.npoints);
  d.header.coord_units.assign("m.  ");
  for (int c = 0; c < h.ncoord; ++c) {
    CoordinateDescriptor coordinate;
    coordinate.name.assign(kCoordNames[c]);
    coordinate.step = h.steps[c];
    d.coordinates.push_back(coordinate);
  }
  for (int v = 0; v < h.nvar; ++v) {
    VariableDescriptor variable;
    variable.name.assign(old_head + kOldFixedBytes + 10 * static_cast<std::size_t>(v), 10);
    squeeze_blanks(variable.name);
    d.variables.push_back(variable);
  }
  // The comment lines of the 2.0 file, cut or blank-padded to three.
  const std::uint8_t* comments = old_head + kOldFixedBytes + 10 * static_cast<std::size_t>(h.nvar);
  for (std::size_t line = 0; line < kModelCommentLines && line < static_cast<std::size_t>(h.ncomment); ++line) {
    d.comments.lines[line].assign(comments + kModelCommentLineSize * line, kModelCommentLineSize);
  }
  return d;
}

struct Conversion {
  FileSystem& files;
  FailureCause& cause;
  std::string model_name;
  FileHandle model;
  FileHandle fresh;
  std::string fresh_name;

  Status fail_reading(Status failure) { return cause.fail(failure, "reading " + model_name); }
  Status fail_writing(Status failure) { return cause.fail(failure, "writing the converted " + model_name); }

  // The cleanup of every failure before the files change their names: the
  // new file goes, the model file is left as it was.
  Status abandon() {
    if (fresh.is_open()) (void)files.close(fresh);
    (void)files.remove(fresh_name);
    forget_unfinished_files();
    if (model.is_open()) (void)files.close(model);
    return Status::failed;
  }
};

// The data records, 500 points at a time: each 2.0 point gets its label
// before its reals, and the coordinate ranges grow as the points pass.
Status convert_points(Conversion& run, const OldModelHeader& h, float minima[3], float maxima[3]) {
  const std::size_t values = static_cast<std::size_t>(h.ncoord + h.nvar);
  const std::size_t old_record = 4 * values;
  const std::size_t new_record = 8 + 4 * values;
  auto old_chunk = try_allocate<std::uint8_t>(kChunkPoints * old_record);
  auto new_chunk = try_allocate<std::uint8_t>(kChunkPoints * new_record);
  if (!old_chunk || !new_chunk) return run.cause.fail("not enough memory to convert " + run.model_name);
  const int chunks = h.npoints / kChunkPoints + 1;
  for (int c = 1; c <= chunks; ++c) {
    const int first = kChunkPoints * (c - 1);
    const int expected = std::min(kChunkPoints, h.npoints - first);
    std::size_t count = 0;
    if (const Status s = run.files.read(run.model, old_chunk.get(), kChunkPoints * old_record, count); failed(s)) {
      return run.fail_reading(s);
    }
    // The length was checked against the header; a file that changed since
    // would give a 3.0 file that disagrees with its own header.
    if (count != static_cast<std::size_t>(expected) * old_record) {
      return run.cause.fail(run.model_name + " changed while it was read");
    }
    for (int r = 0; r < expected; ++r) {
      const std::uint8_t* src = &old_chunk[static_cast<std::size_t>(r) * old_record];
      std::uint8_t* dst = &new_chunk[static_cast<std::size_t>(r) * new_record];
      FixedText<8> label = point_label(first + r + 1);
      for (std::size_t i = 0; i < 8; ++i) dst[i] = label[i];
      for (std::size_t i = 0; i < old_record; ++i) dst[8 + i] = src[i];
      for (int k = 0; k < h.ncoord; ++k) {
        float x = decode_f32(src + 4 * k);
        if (x < minima[k]) minima[k] = x;
        if (x > maxima[k]) maxima[k] = x;
      }
    }
    if (expected > 0) {
      if (const Status s = run.files.write(run.fresh, new_chunk.get(), static_cast<std::size_t>(expected) * new_record);
          failed(s))
        return run.fail_writing(s);
    }
  }
  return Status::ok;
}

// The files take their new names, every operation checked: the original
// model gets the backup name only once the converted file is complete, on
// the disk and closed.  The backup name is a second name of the original,
// and the converted file then takes the model's name in one step, so the
// model's name always holds one of the two.  Where a second name cannot be
// made (a file system without hard links), the original is renamed to the
// backup name and comes back when the converted file cannot take the
// model's name.
Status put_in_place(Conversion& run, const std::string& backup) {
  FileSystem& files = run.files;
  const std::string& model_name = run.model_name;
  if (const Status s = files.sync(run.fresh); failed(s)) {
    (void)run.fail_writing(s);
    return run.abandon();
  }
  FileHandle fresh = run.fresh;
  run.fresh = FileHandle{};
  if (const Status s = files.close(fresh); failed(s)) {
    (void)run.fail_writing(s);
    return run.abandon();
  }
  FileHandle model = run.model;
  run.model = FileHandle{};
  if (const Status s = files.close(model); failed(s)) {
    (void)run.fail_reading(s);
    return run.abandon();
  }
  if (files.exists(backup)) (void)files.remove(backup);
  const std::string taking = "cannot give the converted file the name " + model_name;
  if (!failed(files.link(model_name, backup))) {
    if (const Status s = files.replace(run.fresh_name, model_name); failed(s)) {
      (void)run.cause.fail(s, taking);
      (void)files.remove(backup);
      return run.abandon();
    }
  } else {
    if (const Status s = files.rename(model_name, backup); failed(s)) {
      (void)run.cause.fail(s, "cannot rename " + model_name + " to " + backup);
      return run.abandon();
    }
    if (const Status s = files.rename(run.fresh_name, model_name); failed(s)) {
      std::string words = cause_text(s);
      if (!words.empty()) words = ": " + words;
      if (!failed(files.rename(backup, model_name))) {
        (void)run.cause.fail(taking + words);
        return run.abandon();
      }
      forget_unfinished_files();
      return run.cause.fail(taking + words + "; the original model is kept as " + backup +
                            ", the converted one as " + run.fresh_name);
    }
  }
  forget_unfinished_files();
  if (const Status s = files.sync_directory(directory_part(model_name)); failed(s)) {
    return run.cause.fail(s, model_name + " is converted, but its directory could not be synced");
  }
  return Status::ok;
}

}  // namespace

Status decode_old_model_header(const std::uint8_t* bytes, std::size_t count, std::uint64_t file_length,
                               OldModelHeader& h, std::string& why) {
  auto refuse = [&](std::string text) {
    why = std::move(text);
    return Status::failed;
  };
  if (count >= 4 && std::string_view(reinterpret_cast<const char*>(bytes), 4) == kModelMagic) {
    return refuse("it is a VRK 3.0 model data file already");
  }
  if (count < kOldFixedBytes) return refuse("it ends inside its header");
  h.version = decode_i16(bytes);
  h.ncoord = decode_i16(bytes + 2);
  h.nvar = decode_i16(bytes + 4);
  h.npoints = decode_i16(bytes + 6);
  h.ncomment = decode_i16(bytes + 8);
  for (int c = 0; c < 3; ++c) h.steps[c] = decode_f32(bytes + 10 + 4 * c);
  h.title.assign(bytes + 22, 20);
  if (h.version != 1) return refuse("version " + std::to_string(h.version) + ", not 1");
  if (h.ncoord < 1 || h.ncoord > 3) return refuse(std::to_string(h.ncoord) + " coordinates, not 1 to 3");
  if (h.nvar < 0 || h.npoints < 0 || h.ncomment < 0) return refuse("a count below zero in its header");
  if (10 * h.nvar + 60 * h.ncomment > static_cast<int>(kOldHeadBytes - kOldFixedBytes)) {
    return refuse("its names and comments go beyond its first 300 bytes");
  }
  if (count < old_data_start(h)) return refuse("it ends inside its header");
  std::uint64_t expected = old_data_start(h) + 4ull * static_cast<std::uint64_t>(h.ncoord + h.nvar) *
                                                   static_cast<std::uint64_t>(h.npoints);
  if (file_length != expected) {
    return refuse("bad header length: the file has " + std::to_string(file_length) + " bytes, its header gives " +
                  std::to_string(expected));
  }
  return Status::ok;
}

void squeeze_blanks(std::uint8_t* text, std::size_t n) {
  std::size_t first = 0;
  while (first < n && text[first] == ' ') ++first;
  if (first == n) return;
  std::size_t last = n;
  while (text[last - 1] == ' ') --last;
  std::size_t out = 0;
  for (std::size_t i = first; i < last; ++i) {
    if (text[i] == ' ' && out > 0 && text[out - 1] == ' ') continue;
    text[out++] = text[i];
  }
  while (out < n) text[out++] = ' ';
}

FixedText<8> point_label(int number) {
  FixedText<8> label;
  if (number < 0 || number > 9999) {
    label.assign("****");
  } else {
    // Right-justified in four columns, then squeezed to the left.
    char digits[4] = {' ', ' ', ' ', ' '};
    int at = 3;
    do {
      digits[at--] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0 && at >= 0);
    label.assign(std::string_view(digits, 4));
    squeeze_blanks(label.data(), 4);
  }
  return label;
}

Status convert_model_file(FileSystem& files, std::string_view model_name, ModelShape& shape,
                          FailureCause& cause) {
  const std::string backup = backup_file_name(model_name);
  const std::string name(model_name);
  // A model named like its own backup ("X.BAK") would be deleted by the
  // removal of the old backup, one named like a side file ("X.TRD") by the
  // side-file steps once converted.
  if (backup == model_name) return cause.fail("cannot convert " + name + ": it bears the name of its own backup");
  if (names_a_side_file(model_name)) {
    return cause.fail("cannot convert " + name + ": it bears the name of one of its own side files");
  }
  Conversion run{files, cause, name, {}, {}, {}};
  if (const Status s = files.open(model_name, OpenMode::read_write, run.model); failed(s))
    return cause.fail(s, "cannot open " + name);

  std::uint8_t old_head[kOldHeadBytes] = {};
  std::uint64_t length = 0;
  std::size_t count = 0;
  OldModelHeader h;
  Status head_read = files.length(run.model, length);
  if (!failed(head_read)) head_read = files.seek(run.model, 0);
  if (!failed(head_read)) head_read = files.read(run.model, old_head, kOldHeadBytes, count);
  if (failed(head_read)) {
    (void)run.fail_reading(head_read);
    (void)files.close(run.model);
    return Status::failed;
  }
  std::string why;
  if (failed(decode_old_model_header(old_head, count, length, h, why))) {
    (void)files.close(run.model);
    return cause.fail(name + " is not a VRK 2.0 model (" + why + ")");
  }

  ModelData description = describe_model(h, old_head);
  std::vector<std::uint8_t> header;
  encode_model_description(description, header);

  if (const Status s = files.seek(run.model, old_data_start(h)); failed(s)) {
    (void)run.fail_reading(s);
    (void)files.close(run.model);
    return Status::failed;
  }
  // Made beside the model file, so that taking the model's name is a rename
  // within one directory.
  const std::string directory = directory_part(model_name);
  if (const Status s = files.create_unique(directory, run.fresh_name, run.fresh); failed(s)) {
    (void)cause.fail(s, "cannot create a new file in " +
                                (directory.empty() ? std::string("the current directory") : directory));
    (void)files.close(run.model);
    return Status::failed;
  }
  // A program ended by a signal takes its unfinished file away.
  note_unfinished_file(0, run.fresh_name.c_str());
  if (const Status s = files.write(run.fresh, header.data(), header.size()); failed(s)) {
    (void)run.fail_writing(s);
    return run.abandon();
  }

  float minima[3] = {1.0E27f, 1.0E27f, 1.0E27f};
  float maxima[3] = {-1.0E27f, -1.0E27f, -1.0E27f};
  if (failed(convert_points(run, h, minima, maxima))) return run.abandon();

  // The ranges go into the coordinate descriptors at the head of the file.
  for (int c = 0; c < h.ncoord; ++c) {
    description.coordinates[static_cast<std::size_t>(c)].min = minima[c];
    description.coordinates[static_cast<std::size_t>(c)].max = maxima[c];
  }
  header.clear();
  encode_model_description(description, header);
  const std::size_t head_bytes = kModelHeaderSize + kCoordinateDescriptorSize * static_cast<std::size_t>(h.ncoord);
  Status head_written = files.seek(run.fresh, 0);
  if (!failed(head_written)) head_written = files.write(run.fresh, header.data(), head_bytes);
  if (failed(head_written)) {
    (void)run.fail_writing(head_written);
    return run.abandon();
  }
  if (failed(put_in_place(run, backup))) return Status::failed;
  shape.ncoord = h.ncoord;
  shape.nvar = h.nvar;
  return Status::ok;
}

}  // namespace vrk
