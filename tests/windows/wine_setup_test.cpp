// The Windows setup program under Wine, in a prefix made fresh for the run:
// a silent install for every user, what Windows then knows of the programs
// (the Start menu entry, the file types, "Programs and Features"), the
// installed programs at work, an install over an earlier one, and a silent
// uninstall that takes away all it brought and nothing of the user's. And the
// version block of the programs, read by a PE reader.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/run_tool.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolResult;

const std::string kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\T16Configurator";
const std::string kDefaultFolder = "C:\\Program Files\\Т16";

// UTF-16LE (what `reg export` writes) as UTF-8.
std::string Utf8FromUtf16(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c == 0xFEFF) continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A quoted string of a .reg file, from its opening quote; `at` moves past it.
std::string Unquoted(const std::string& line, std::size_t& at) {
  std::string text;
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    text += line[at];
  }
  ++at;
  return text;
}

// The values of a key's own section of a .reg export: name (empty for the
// default) to the value as written ("text" unquoted, dword:0000002a as is).
using RegistryValues = std::map<std::string, std::string>;

RegistryValues ValuesOfFirstKey(const std::string& exported) {
  RegistryValues values;
  bool inKey = false;
  std::size_t start = 0;
  for (std::size_t end; (end = exported.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = exported.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      if (inKey) break;
      inKey = true;
      continue;
    }
    if (!inKey || line.empty()) continue;
    std::size_t at = 0;
    std::string name;
    if (line[0] == '@') {
      at = 1;
    } else if (line[0] == '"') {
      name = Unquoted(line, at);
    } else {
      continue;
    }
    if (at >= line.size() || line[at] != '=') continue;
    ++at;
    values[name] = at < line.size() && line[at] == '"' ? Unquoted(line, at) : line.substr(at);
  }
  return values;
}

class WineSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    ::setenv("WINEPREFIX", (prefix_->path() / "wine").c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    booted_ = RunTool(T16_WINEBOOT, {"-i"}).status == 0;
    // No X display: Wine's null driver draws the windows nowhere.
    RunTool(T16_WINE, {"reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "null", "/f"});
    RunTool(T16_WINESERVER, {"-w"});
  }
  static void TearDownTestSuite() {
    EndSession();
    delete prefix_;
  }

  void SetUp() override { ASSERT_TRUE(booted_) << "wineboot could not make the prefix"; }

  static fs::path Prefix() { return prefix_->path() / "wine"; }
  // A Windows path of drive C: as a Linux one.
  static fs::path OnDriveC(const std::string& windows) {
    std::string rest = windows.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return Prefix() / "drive_c" / rest;
  }
  // A Linux path as Wine's drive Z: names it.
  static std::string OnDriveZ(const fs::path& path) {
    std::string windows = "Z:" + path.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
  }

  static ToolResult Wine(const std::vector<std::string>& args, const std::string& cwd = "") {
    return RunTool(T16_WINE, args, cwd);
  }
  // Ends every program of the prefix and waits until the registry is saved.
  static void EndSession() {
    RunTool(T16_WINESERVER, {"-k"});
    RunTool(T16_WINESERVER, {"-w"});
  }

  // The key's values, or nothing when there is no such key.
  std::optional<RegistryValues> Key(const std::string& key) const {
    const fs::path file = prefix_->path() / "export.reg";
    fs::remove(file);
    if (Wine({"reg", "export", key, OnDriveZ(file), "/y"}).status != 0) return std::nullopt;
    return ValuesOfFirstKey(Utf8FromUtf16(ReadFile(file)));
  }

  // Every file and folder of drive C:, but the users' temporary folders: the
  // uninstaller runs from a copy there, which Windows deletes on its next start.
  static std::set<std::string> FilesOfDriveC() {
    std::set<std::string> files;
    const fs::path root = Prefix() / "drive_c";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = fs::relative(it->path(), root).generic_string();
      if (it->path().filename() == "Temp" && name.starts_with("users/")) {
        it.disable_recursion_pending();
        continue;
      }
      files.insert(name);
    }
    return files;
  }

  // The keys of the machine's registry that name the configurator, from the
  // file Wine keeps it in (the session ended first).
  static std::vector<std::string> MachineKeysNamingT16() {
    std::vector<std::string> keys;
    std::ifstream in(Prefix() / "system.reg");
    for (std::string line; std::getline(in, line);) {
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      if (line.starts_with('[') && lower.find("t16") != std::string::npos) keys.push_back(line);
    }
    return keys;
  }

  static void Install(const std::vector<std::string>& options) {
    std::vector<std::string> args = {T16_SETUP_EXE, "/S"};
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult run = Wine(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  // The uninstaller starts a copy of itself and ends; the copy's work is done
  // when the prefix has no program left and Wine's server ends.
  static void Uninstall(const std::string& folder) {
    const ToolResult run = Wine({folder + "\\Uninstall.exe", "/S"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    RunTool(T16_WINESERVER, {"-w"});
  }

  static TempDir* prefix_;
  static bool booted_;
};

TempDir* WineSetup::prefix_ = nullptr;
bool WineSetup::booted_ = false;

TEST_F(WineSetup, InstallsRunsAndUninstallsSilently) {
  EndSession();
  const std::set<std::string> before = FilesOfDriveC();
  ASSERT_NO_FATAL_FAILURE(Install({}));

  // Per machine, in Program Files, with the Start menu entry of all users.
  for (const char* file : {"t16-configurator.exe", "t16c.exe", "Uninstall.exe", "README.md", "language.ru.md",
                           "examples\\guarded_zone_ru.t16", "Qt\\LGPL-3.0-only.txt", "Qt\\THIRD-PARTY.txt",
                           "Qt\\QT-SOURCE.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(OnDriveC(kDefaultFolder + "\\" + file))) << file;
  }
  EXPECT_TRUE(fs::is_regular_file(OnDriveC("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Конфигуратор Т16.lnk")));

  const std::optional<RegistryValues> entry = Key(kUninstallKey);
  ASSERT_TRUE(entry);
  const std::string program = kDefaultFolder + "\\t16-configurator.exe";
  for (const auto& [name, value] : std::map<std::string, std::string>{
           {"DisplayName", "Конфигуратор Т16"},
           {"DisplayVersion", T16_VERSION},
           {"Publisher", "Virel"},
           {"DisplayIcon", program + ",0"},
           {"InstallLocation", kDefaultFolder},
           {"UninstallString", "\"" + kDefaultFolder + "\\Uninstall.exe\""},
           {"QuietUninstallString", "\"" + kDefaultFolder + "\\Uninstall.exe\" /S"},
       }) {
    EXPECT_EQ(entry->count(name) ? entry->at(name) : "<none>", value) << name;
  }
  // The size in KiB: the configurator alone is some 20 MB.
  const std::string size = entry->count("EstimatedSize") ? entry->at("EstimatedSize") : "";
  ASSERT_TRUE(size.starts_with("dword:")) << size;
  EXPECT_GT(std::stoul(size.substr(6), nullptr, 16), 15000u);

  // The file types, seen as every program sees them (HKCR) and where the
  // setup wrote them, for every user.
  struct FileType {
    const char* extension;
    const char* type;
    const char* name;
    bool opened;
  };
  for (const FileType& t : {FileType{".t16", "T16.Configuration", "Конфигурация ТОРНАЛ-16", true},
                            FileType{".t16test", "T16.Scenario", "Сценарий проверки ТОРНАЛ-16", false},
                            FileType{".t16cfg", "T16.SystemConfiguration", "Системная конфигурация ТОРНАЛ-16", false}}) {
    SCOPED_TRACE(t.extension);
    std::optional<RegistryValues> extension = Key(std::string("HKCR\\") + t.extension);
    ASSERT_TRUE(extension);
    EXPECT_EQ((*extension)[""], t.type);
    const std::string classKey = std::string("HKLM\\Software\\Classes\\") + t.type;
    EXPECT_EQ(Key(classKey).value_or(RegistryValues{})[""], t.name);
    EXPECT_EQ(Key(classKey + "\\DefaultIcon").value_or(RegistryValues{})[""], program + ",1");
    std::optional<RegistryValues> open = Key(classKey + "\\shell\\open\\command");
    EXPECT_EQ(open.has_value(), t.opened);
    if (open) {
      EXPECT_EQ((*open)[""], "\"" + program + "\" \"%1\"");
    }
  }

  // The installed programs, on an example in a folder with a Cyrillic name.
  TempDir work;
  const fs::path folder = work.path() / "Объекты" / "Зона №1";
  fs::create_directories(folder);
  fs::copy_file(fs::path(T16_EXAMPLES_DIR) / "guarded_zone_ru.t16", folder / "guarded_zone_ru.t16");
  const ToolResult linux = RunTool(T16C_PATH, {"compile", "-o", "linux.dat", "guarded_zone_ru.t16"}, folder.string());
  ASSERT_EQ(linux.status, 0) << linux.err;
  const ToolResult compiled =
      Wine({kDefaultFolder + "\\t16c.exe", "compile", "-o", "код.dat", "guarded_zone_ru.t16"}, folder.string());
  EXPECT_EQ(compiled.status, 0) << compiled.out << compiled.err;
  EXPECT_TRUE(ReadFile(folder / "код.dat") == ReadFile(folder / "linux.dat")) << "the images differ";

  // Opened as Explorer opens it: `start` finds the program by the file's
  // type, and the configurator lists the file it opened first among the
  // recent ones (the user's settings, which the uninstall must leave).
  const std::string document = OnDriveZ(folder / "guarded_zone_ru.t16");
  ASSERT_EQ(Wine({"start", document}, folder.string()).status, 0);
  const std::string recentKey = "HKCU\\Software\\Virel\\t16-configurator\\Recent File List";
  const auto sameFile = [](std::string a, std::string b) {
    std::replace(a.begin(), a.end(), '/', '\\');
    std::replace(b.begin(), b.end(), '/', '\\');
    return a == b;
  };
  std::string opened;
  // Generous: the program only has to start; the loop ends as soon as it has.
  for (int i = 0; i < 300 && !sameFile(opened, document); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    opened = Key(recentKey).value_or(RegistryValues{})["File1"];
  }
  EXPECT_TRUE(sameFile(opened, document)) << opened;
  EndSession();

  ASSERT_NO_FATAL_FAILURE(Uninstall(kDefaultFolder));
  std::vector<std::string> left;
  const std::set<std::string> after = FilesOfDriveC();
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_EQ(MachineKeysNamingT16(), std::vector<std::string>{});
  EXPECT_TRUE(Key(recentKey)) << "the user's settings went with the program";
}

// An install over an earlier one goes where that one is, whatever folder it
// was given, and leaves one entry in "Programs and Features"; told another
// folder (/D=), it moves there and takes the earlier one away.
TEST_F(WineSetup, InstallsOverAnEarlierInstallInItsFolder) {
  // NSIS takes /D= unquoted, so the folders have no space.
  const std::string chosen = "C:\\Программы\\Т16-прежняя";
  const std::string moved = "C:\\Программы\\Т16-новая";
  const auto filesIn = [](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(OnDriveC(folder))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_NO_FATAL_FAILURE(Install({"/D=" + chosen}));
  ASSERT_TRUE(fs::is_regular_file(OnDriveC(chosen + "\\t16-configurator.exe")));
  // A file of the user's own beside the programs stays through all of it.
  std::ofstream(OnDriveC(chosen + "\\заметки.txt")) << "мои заметки\n";
  const std::vector<std::string> installed = filesIn(chosen);

  ASSERT_NO_FATAL_FAILURE(Install({}));
  EXPECT_EQ(filesIn(chosen), installed);
  EXPECT_FALSE(fs::exists(OnDriveC(kDefaultFolder)));
  EXPECT_EQ(Key(kUninstallKey).value_or(RegistryValues{})["InstallLocation"], chosen);

  ASSERT_NO_FATAL_FAILURE(Install({"/D=" + moved}));
  EXPECT_EQ(filesIn(chosen), std::vector<std::string>{"заметки.txt"});
  EXPECT_TRUE(fs::is_regular_file(OnDriveC(moved + "\\t16-configurator.exe")));
  EXPECT_EQ(Key(kUninstallKey).value_or(RegistryValues{})["InstallLocation"], moved);

  ASSERT_NO_FATAL_FAILURE(Uninstall(moved));
  EXPECT_EQ(MachineKeysNamingT16(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(OnDriveC(moved)));
}

// The version block and the icons Explorer shows, read from the programs by pefile.
TEST(WindowsPrograms, CarryTheProjectVersionAndTheirIcons) {
  const std::string script =
      "import sys, pefile\n"
      "pe = pefile.PE(sys.argv[1])\n"
      "f = pe.VS_FIXEDFILEINFO[0]\n"
      "print('fixed=%d.%d.%d' % (f.FileVersionMS >> 16, f.FileVersionMS & 0xFFFF, f.FileVersionLS >> 16))\n"
      "groups = [e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == pefile.RESOURCE_TYPE['RT_GROUP_ICON']]\n"
      "print('icons=%d' % sum(len(e.directory.entries) for e in groups))\n"
      "for info in pe.FileInfo[0]:\n"
      "  for table in getattr(info, 'StringTable', []):\n"
      "    for key, value in sorted(table.entries.items()):\n"
      "      print('%s %s=%s' % (table.LangID.decode(), key.decode(), value.decode()))\n";
  // The configurator holds its own icon and its documents' (index 1).
  struct Program {
    const char* path;
    const char* name;
    const char* description;
    int icons;
  };
  for (const Program& p : {Program{T16C_EXE, "t16c", "Компилятор конфигураций прибора ТОРНАЛ-16 (командная строка)", 0},
                           Program{T16_CONFIGURATOR_EXE, "t16-configurator", "Конфигуратор прибора ТОРНАЛ-16", 2}}) {
    SCOPED_TRACE(p.name);
    const ToolResult read = RunTool(T16_PYTHON, {"-c", script, p.path});
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string v = T16_VERSION;
    const std::string name = p.name;
    EXPECT_EQ(read.out, "fixed=" + v + "\n"
                        "icons=" + std::to_string(p.icons) + "\n"
                        "041904B0 CompanyName=Virel\n"
                        "041904B0 FileDescription=" + p.description + "\n"
                        "041904B0 FileVersion=" + v + "\n"
                        "041904B0 InternalName=" + name + "\n"
                        "041904B0 OriginalFilename=" + name + ".exe\n"
                        "041904B0 ProductName=Конфигуратор Т16\n"
                        "041904B0 ProductVersion=" + v + "\n");
  }
}

}  // namespace
}  // namespace t16
