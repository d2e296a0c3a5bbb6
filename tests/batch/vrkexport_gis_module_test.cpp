// vrkexport's GIS writer is the module vrkgis.so beside the program: the
// program maps GDAL only in the process that writes a GIS format (the
// loader's own record of the files it maps, LD_DEBUG=files, tells), a GIS
// export without a usable module fails with the cause and leaves nothing,
// and an installed tree (cmake --install) finds its module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

#ifndef VRK_CMAKE_COMMAND
#define VRK_CMAKE_COMMAND "cmake"
#define VRK_BUILD_DIR "."
#endif

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

std::string sample(const std::string& name) {
  const char* source = std::getenv("VRK_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/samples/demo/" + name;
}

// A point map and a block map of the samples, with their model data file.
void copy_samples(const ScratchDir& dir) {
  for (const char* name : {"WALKER.KRP", "WALKERB.KRG", "WALKER.MDL"}) fs::copy_file(sample(name), dir.file(name));
}

// The processes of a run, in the order the loader first spoke of them,
// each with the files it mapped (LD_DEBUG=files: "  PID:\tfile=NAME [0];
// ...").  The first is the program itself.
struct LoadedFiles {
  std::vector<long> pids;
  std::vector<std::set<std::string>> files;
};

LoadedFiles loaded_files(const std::string& err) {
  LoadedFiles loaded;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    const auto file = line.find("file=");
    if (colon == std::string::npos || file == std::string::npos || file < colon) continue;
    const long pid = std::strtol(line.c_str(), nullptr, 10);
    if (pid <= 0) continue;
    std::size_t k = 0;
    while (k < loaded.pids.size() && loaded.pids[k] != pid) ++k;
    if (k == loaded.pids.size()) {
      loaded.pids.push_back(pid);
      loaded.files.emplace_back();
    }
    const auto end = line.find_first_of(" \t;", file);
    loaded.files[k].insert(line.substr(file + 5, end == std::string::npos ? end : end - file - 5));
  }
  return loaded;
}

bool maps_gdal(const std::set<std::string>& files) {
  for (const std::string& f : files)
    if (f.find("libgdal.so") != std::string::npos || f.find("vrkgis.so") != std::string::npos) return true;
  return false;
}

ProgramRun traced(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) {
  ProgramOptions options;
  options.environment = {{"LD_DEBUG", "files"}};
  return run_program(dir, program, args, options);
}

TEST(VrkexportGisModule, OnlyAProcessThatWritesAGisFormatMapsGdal) {
  ScratchDir dir;
  copy_samples(dir);
  struct Case {
    std::vector<std::string> args;
    bool children_map_gdal;  // the program itself never does
  };
  const Case cases[] = {
      {{"--help"}, false},
      {{"--version"}, false},
      {{"-o", "walker.dxf", "WALKER.KRP"}, false},
      {{"-j", "2", "--outdir", "dxf", "WALKER.KRP", "WALKERB.KRG"}, false},
      {{"-j", "2", "--format", "gpkg", "--outdir", "gpkg", "WALKER.KRP", "WALKERB.KRG"}, true},
      {{"--format", "gtiff", "-o", "walker.tif", "WALKER.KRP"}, true},
  };
  fs::create_directory(dir.path() / "dxf");
  fs::create_directory(dir.path() / "gpkg");
  for (const Case& c : cases) {
    std::string call;
    for (const std::string& a : c.args) call += " " + a;
    SCOPED_TRACE("vrkexport" + call);
    const ProgramRun r = traced(dir.path(), program_path("vrkexport"), c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const LoadedFiles loaded = loaded_files(r.err);
    ASSERT_FALSE(loaded.pids.empty()) << "the loader told nothing: " << r.err;
    EXPECT_FALSE(maps_gdal(loaded.files[0])) << "the program itself mapped GDAL";
    std::size_t children_with_gdal = 0;
    for (std::size_t k = 1; k < loaded.files.size(); ++k) children_with_gdal += maps_gdal(loaded.files[k]);
    if (c.children_map_gdal) {
      EXPECT_GT(children_with_gdal, 0u);
    } else {
      EXPECT_EQ(children_with_gdal, 0u);
    }
  }
  EXPECT_TRUE(dir.exists("gpkg/WALKER.gpkg") && dir.exists("gpkg/WALKERB.gpkg") && dir.exists("walker.tif"));
}

// A copy of the module whose GDAL library the loader cannot find: the
// name of the library it needs ("libgdal.so.N") changed by one letter.
std::string without_gdal(const std::string& module) {
  std::string bytes = slurp(module);
  const auto at = bytes.find(std::string("libgdal.so.", 11));
  EXPECT_NE(at, std::string::npos) << module << " names no libgdal.so";
  if (at != std::string::npos) bytes[at + 6] = 'X';  // libgdaX.so.N
  return bytes;
}

TEST(VrkexportGisModule, AGisExportWithoutAUsableModuleFailsWithTheCauseAndLeavesNothing) {
  const std::string module_bytes = without_gdal(program_path("vrkgis.so"));
  struct Case {
    const char* name;
    bool write_module;
    std::string module;  // what stands as vrkgis.so beside the program
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"missing", false, "", {"is missing", "reinstall vrkexport"}},
      {"without GDAL", true, module_bytes,
       {"cannot be loaded", "libgdaX.so.", "cannot open shared object file", "install the GDAL library libgdal"}},
      {"not a module", true, "not a module\n", {"cannot be loaded", "reinstall vrkexport"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    copy_samples(dir);
    fs::create_directory(dir.path() / "program");
    const fs::path program = dir.path() / "program" / "vrkexport";
    fs::copy_file(program_path("vrkexport"), program);
    const std::string module = (dir.path() / "program" / "vrkgis.so").string();
    if (c.write_module) {
      std::ofstream(module, std::ios::binary) << c.module;
    }
    const DirectoryState before = directory_state(dir.path());
    for (const char* format : {"gpkg", "shp", "gtiff"}) {
      const ProgramRun r = run_program(dir.path(), program.string(), {"--format", format, "WALKER.KRP"});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err.rfind("WALKER.KRP: not written: the GIS module " + module + " ", 0), 0u) << r.err;
      for (const std::string& words : c.told) EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
      EXPECT_EQ(directory_state(dir.path()), before) << "left a file";
    }
    // --srs is checked when the module loads; without it the export says why.
    const ProgramRun srs = run_program(dir.path(), program.string(), {"--format", "gpkg", "--srs", "EPSG:32611", "WALKER.KRP"});
    EXPECT_EQ(srs.status, 1);
    EXPECT_NE(srs.err.find("not written: the GIS module " + module), std::string::npos) << srs.err;
    // A DXF drawing needs no module.
    const ProgramRun dxf = run_program(dir.path(), program.string(), {"WALKER.KRP"});
    EXPECT_EQ(dxf.status, 0) << dxf.err;
    EXPECT_TRUE(dir.exists("WALKER.DXF"));
  }
}

TEST(VrkexportGisModule, AnInstalledVrkexportFindsItsModule) {
  ScratchDir dir;
  copy_samples(dir);
  const fs::path prefix = dir.path() / "prefix";
  const std::string install = std::string("'") + VRK_CMAKE_COMMAND + "' --install '" + VRK_BUILD_DIR + "' --prefix '" +
                              prefix.string() + "' > '" + (dir.path() / "install.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << slurp((dir.path() / "install.log").string());
  EXPECT_TRUE(fs::is_symlink(prefix / "bin" / "vrkexport"));
  EXPECT_TRUE(fs::exists(prefix / "lib" / "vrkexport" / "vrkgis.so"));
  const std::string program = (prefix / "bin" / "vrkexport").string();
  const ProgramRun r = run_program(dir.path(), program, {"--format", "gpkg", "--srs", "EPSG:32611", "WALKER.KRP"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("WALKER.KRP: point map of a variable -> WALKER.gpkg (contours "), std::string::npos) << r.err;
  EXPECT_GT(fs::file_size(dir.path() / "WALKER.gpkg"), 0u);
  // An unknown spatial reference is refused by the installed module's GDAL.
  const ProgramRun bad = run_program(dir.path(), program, {"--format", "gpkg", "--srs", "EPSG:99999999", "WALKER.KRP"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("--srs EPSG:99999999 is not a spatial reference GDAL knows"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace vrk::test
