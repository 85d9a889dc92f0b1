// The module on Linux: korvel-metrics.so, found beside the executable or in the installed
// private folder, loaded through a descriptor of a regular file.
#include "metrics/Module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace metrics {

namespace {

// The folder of the running executable, as the kernel names it (links resolved); empty when it
// cannot say.
std::string executableFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// `relative` (a/b, ../c) from `folder`, with each ".." taking off one folder.
std::string under(std::string folder, std::string relative) {
  while (relative.rfind("../", 0) == 0) {
    relative.erase(0, 3);
    const size_t slash = folder.rfind('/');
    folder.erase(slash == std::string::npos ? 0 : slash);
  }
  return folder + "/" + relative;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// dlerror's text, without the file's path in front when it puts it there (the message has it).
std::string dlReason(const std::string& path) {
  const char* why = dlerror();
  std::string text = why ? why : "no reason given";
  if (text.rfind(path + ": ", 0) == 0) text.erase(0, path.size() + 2);
  return text;
}

}  // namespace

std::vector<std::string> Module::places() {
  const std::string folder = executableFolder();
  if (folder.empty()) return {};
  return {folder + "/" + kFileName, under(folder, KORVEL_METRICS_INSTALLED_DIR) + "/" + kFileName};
}

std::unique_ptr<Module> Module::find(std::string& error) {
  const std::vector<std::string> candidates = places();
  for (const std::string& path : candidates)
    if (exists(path)) return load(path, error);
  if (candidates.empty()) {
    error = "the program cannot tell where its own file is, nor so where the module " + std::string(kFileName) + " is";
    return nullptr;
  }
  error = "no module " + std::string(kFileName) + " at " + candidates[0];
  for (size_t i = 1; i < candidates.size(); ++i) error += " nor at " + candidates[i];
  return nullptr;
}

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error) {
  // Only a regular file is a module: a FIFO in its place would hold the start (and the end
  // signals held with it) for ever, a device or a folder is nobody's library. The file is opened
  // without waiting and loaded through that descriptor, so what is loaded is what was looked at.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot load " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "cannot load " + path + ": not a regular file";
    return nullptr;
  }
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
  // Never unloaded: the threads and thread-local keys of the libraries it brings must not
  // outlive their code. RTLD_LOCAL keeps its C++ runtime's names to itself.
  void* handle = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  close(fd);  // the loader keeps its own mapping
  if (!handle) {
    error = "cannot load " + path + ": " + dlReason(byDescriptor);
    return nullptr;
  }
  const auto entry = reinterpret_cast<korvel_metrics_entry_fn>(dlsym(handle, KORVEL_METRICS_ENTRY));
  if (!entry) {
    error = path + " is no metrics module: " + dlReason(byDescriptor);
    dlclose(handle);
    return nullptr;
  }
  const korvel_metrics_api* api = entry(KORVEL_METRICS_ABI_VERSION);
  if (!api || api->abi_version != KORVEL_METRICS_ABI_VERSION || api->size < sizeof(korvel_metrics_api)) {
    error = path + " is a metrics module of another version of the program";
    dlclose(handle);
    return nullptr;
  }
  return std::unique_ptr<Module>(new Module(handle, api, path));
}

Module::~Module() { dlclose(handle_); }

}  // namespace metrics
