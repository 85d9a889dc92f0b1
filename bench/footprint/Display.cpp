#include "footprint/Display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "footprint/Child.h"

namespace bench {

Display::Display(bool withTray) {
  for (int number = 90 + getpid() % 50; number < 200 && !connection_; ++number) {
    const std::string name = ":" + std::to_string(number);
    if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) continue;  // taken
    server_ = fork();
    if (server_ == 0) {
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {  // up to 5 s
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
      if (!xcb_connection_has_error(c)) {
        connection_ = c;
        name_ = name;
        break;
      }
      xcb_disconnect(c);
    }
    if (!connection_) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
      server_ = -1;
    }
  }
  if (!connection_) {
    std::fprintf(stderr, "footprint: no Xvfb could be started\n");
    std::exit(1);
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
  if (withTray) startTray();
}

void Display::startTray() {
  tray_ = fork();
  if (tray_ == 0) {
    setenv("DISPLAY", name_.c_str(), 1);
    execlp("trayer", "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
           nullptr);
    _exit(127);
  }
  const std::string selection = "_NET_SYSTEM_TRAY_S0";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(selection.size()), selection.c_str()), nullptr);
  for (int attempt = 0; atom && attempt < 100; ++attempt) {  // up to 5 s
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom->atom), nullptr);
    const bool held = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (held) {
      std::free(atom);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::free(atom);
  std::fprintf(stderr, "footprint: trayer did not start (the notification area for the hidden start)\n");
  std::exit(1);
}

Display::~Display() {
  if (tray_ > 0) {
    kill(tray_, SIGTERM);
    waitpid(tray_, nullptr, 0);
  }
  xcb_disconnect(connection_);
  kill(server_, SIGTERM);
  waitpid(server_, nullptr, 0);
}

int Display::fd() const { return xcb_get_file_descriptor(connection_); }

int64_t Display::windowShownUs() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && shownUs_ < 0) {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (!map->override_redirect) shownUs_ = steadyUs();
    }
    std::free(event);
  }
  return shownUs_;
}

}  // namespace bench
