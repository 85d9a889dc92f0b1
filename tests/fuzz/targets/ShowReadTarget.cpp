#include <algorithm>
#include <cstdlib>
#include <limits>

#include "FuzzTargets.h"
#include "LinkRig.h"

namespace fuzz {

void showRead(const uint8_t* data, size_t size) {
  if (size == 0) return;
  // A fresh program each time, so that an input's outcome never depends on the ones before.
  linktest::LinkRig rig;
  rig.startLinked();
  app::TMainForm& form = rig.form();
  if (!form.ActiveDevice) std::abort();
  const size_t length = std::min<size_t>(size - 1, std::numeric_limits<uint16_t>::max());
  form.ShowRead(*form.ActiveDevice, data[0], data + 1, static_cast<uint16_t>(length));
  // The program goes on after any report: the next tick still sends its Heartbeat.
  rig.loop.advance(500);
  const std::vector<std::string> frames = rig.newFrames();
  if (std::find(frames.begin(), frames.end(), "Heartbeat") == frames.end()) std::abort();
}

}  // namespace fuzz
