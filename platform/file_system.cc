#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "platform/errors.h"

namespace qv {

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void CopyFile(const std::string& from, const std::string& to) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.c_str(), "rb"),
                                                     &std::fclose);
  if (!in) throw InOutError("Cannot open " + from + ": " + std::strerror(errno));
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) throw InOutError("Cannot create " + to + ": " + std::strerror(errno));
  char buf[1 << 16];
  bool ok = true;
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, in.get())) > 0) {
    if (std::fwrite(buf, 1, got, out) != got) {
      ok = false;
      break;
    }
  }
  if (std::ferror(in.get())) ok = false;
  if (std::fflush(out) != 0) ok = false;
  if (std::fclose(out) != 0) ok = false;
  if (!ok) {
    ::unlink(to.c_str());  // leave no partial copy behind
    throw InOutError("Cannot copy " + from + " to " + to);
  }
}

std::string CreateScratchFile(const std::string& folder, const std::string& stem) {
  static std::mt19937 random{std::random_device{}()};
  static const char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + "." + stem + ".";
    for (int i = 0; i < 6; ++i) name += kHex[random() % 16];
    name += ".tmp";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST)
      throw InOutError("Cannot create " + name + ": " + std::strerror(errno));
  }
  throw InOutError("Cannot create a scratch file in " + folder);
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir)
    throw InOutError("Cannot list folder " + folder + ": " + std::strerror(errno));
  std::vector<std::string> names;
  errno = 0;
  while (struct dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0)
    throw InOutError("Cannot list folder " + folder + ": " + std::strerror(errno));
  return names;
}

namespace {
std::string& ExecutableFolderOverride() {
  static std::string folder;
  return folder;
}
}  // namespace

void SetExecutableFolder(const std::string& folder) { ExecutableFolderOverride() = folder; }

std::string ExecutableFolder() {
  if (!ExecutableFolderOverride().empty()) return ExecutableFolderOverride();
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace qv
