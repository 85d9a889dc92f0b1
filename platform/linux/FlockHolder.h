#pragma once
// Who holds the lock of a file another program has locked with flock(): the kernel's /proc/locks
// names the process by the file's device and inode, and /proc/PID/status the user it runs as.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/HidBackend.h"

namespace platform::linux_ {

// The process holding a flock on the file of device `dev` and inode `ino`, from the text of
// /proc/locks; nothing when no line names one that this process can see (another pid namespace
// shows none).
std::optional<long> flockHolderPid(std::string_view locks, dev_t dev, ino_t ino);
// The real user id in the text of /proc/PID/status.
std::optional<uid_t> realUidFromStatus(std::string_view status);

// The holder of the flock on the file `fd` has open, as far as the files under `procRoot` tell:
// its pid, and its user's name (the number when the user has none). Each part is left out where
// the system does not tell it (a service whose /proc shows only its own processes).
HidHolder flockHolderOf(int fd, const std::string& procRoot = "/proc");

}  // namespace platform::linux_
