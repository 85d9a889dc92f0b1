#pragma once
// A private X server (Xvfb, no TCP) and a watch on its root window for the first top-level window
// that is mapped: the moment a window program has shown its window.
#include <sys/types.h>

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace bench {

class Display {
 public:
  Display();  // starts the server and waits until it takes connections; aborts when it cannot
  ~Display();
  const std::string& name() const { return name_; }  // ":N"
  int fd() const;
  // Reads pending events; the time of the first map of a top-level window once one came, else -1.
  int64_t windowShownUs();

 private:
  std::string name_;
  pid_t server_ = -1;
  xcb_connection_t* connection_ = nullptr;
  int64_t shownUs_ = -1;
};

}  // namespace bench
