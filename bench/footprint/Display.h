#pragma once
// A private X server (Xvfb, no TCP) and a watch on its root window for the first top-level window
// that is mapped: the moment a window program has shown its window. With a notification area
// (trayer), the program's window may start hidden in it.
#include <sys/types.h>

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace bench {

class Display {
 public:
  // Starts the server and waits until it takes connections, then, `withTray`, trayer and waits
  // until it holds the screen's tray selection; aborts when it cannot.
  explicit Display(bool withTray = false);
  ~Display();
  const std::string& name() const { return name_; }  // ":N"
  int fd() const;
  // Reads pending events; the time of the first map of a top-level window once one came, else -1.
  int64_t windowShownUs();

 private:
  std::string name_;
  void startTray();

  pid_t server_ = -1;
  pid_t tray_ = -1;
  xcb_connection_t* connection_ = nullptr;
  int64_t shownUs_ = -1;
};

}  // namespace bench
