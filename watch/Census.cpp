// The video adapter census: the display class's present devices listed in DeviceTreeView.
#include "watch/Census.h"

#include "app/MainForm.h"
#include "platform/Text.h"

namespace watch {

namespace {
// Up to the first NUL and at most kDisplayNameLimit characters, never cutting a UTF-8 sequence.
// The system's names are taken as UTF-8 but need not be: what is not becomes U+FFFD, so the window
// gets only well-formed text and the cut counts real characters.
std::string displayText(const std::string& text) {
  const std::string upToNul = platform::validUtf8(text.substr(0, text.find('\0')));
  size_t characters = 0;
  for (size_t i = 0; i < upToNul.size(); ++i) {
    const bool startsCharacter = (static_cast<unsigned char>(upToNul[i]) & 0xC0) != 0x80;
    if (startsCharacter && ++characters > kDisplayNameLimit) return upToNul.substr(0, i);
  }
  return upToNul;
}
}  // namespace

std::string GetDeviceDisplayName(const platform::DeviceInfo& device) {
  std::string name = displayText(device.friendlyName);
  if (name.empty()) name = displayText(device.description);
  return name;
}

std::vector<platform::GpuAdapter> censusAdapters(platform::DeviceClasses& classes) {
  std::vector<platform::GpuAdapter> adapters;
  for (const platform::DeviceClassInfo& deviceClass : classes.classes()) {
    if (!deviceClass.isDisplayClass) continue;
    const auto devices = classes.presentDevices(deviceClass.id);
    if (!devices) continue;
    for (platform::GpuAdapter& adapter : adaptersOf(*devices)) adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::vector<platform::GpuAdapter> adaptersOf(const std::vector<platform::DeviceInfo>& devices) {
  std::vector<platform::GpuAdapter> adapters;
  for (const platform::DeviceInfo& device : devices) adapters.push_back({GetDeviceDisplayName(device), device.location});
  return adapters;
}

}  // namespace watch

namespace app {

void TMainForm::RunCensus() {
  CensusDisplayDevices.clear();
  // The display class is found by its identity, not by its description: the description is in the
  // system's language, and a match on one language's text leaves every other system without a watch.
  for (const platform::DeviceClassInfo& deviceClass : services.deviceClasses.classes()) {
    if (!deviceClass.isDisplayClass) continue;
    const int node = DeviceTreeView.addTopNode(watch::kDisplayClassNodeText);
    AddClassDevices(node, deviceClass.id);
  }
  // One class node with N adapters gives N; an empty tree gives -1.
  CurrentCardCount = DeviceTreeView.totalCount() - 1;
  DeviceTreeView.fullExpand();
}

void TMainForm::AddClassDevices(int classNode, const std::string& classId) {
  const std::optional<std::vector<platform::DeviceInfo>> devices = services.deviceClasses.presentDevices(classId);
  // A set that cannot be opened leaves the class node without children.
  if (!devices) return;
  if (devices->empty()) {
    DeviceTreeView.deleteTopNode(classNode);
    return;
  }
  for (const platform::DeviceInfo& device : *devices)
    DeviceTreeView.addChild(classNode, watch::GetDeviceDisplayName(device));
  CensusDisplayDevices.insert(CensusDisplayDevices.end(), devices->begin(), devices->end());
}

}  // namespace app
