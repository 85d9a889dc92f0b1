#include "platform/windows/PdhEngineCounter.h"

#include <windows.h>
// After windows.h:
#include <pdh.h>
#include <pdhmsg.h>

#include <algorithm>

#include "platform/windows/SystemLibrary.h"
#include "platform/windows/Wide.h"

namespace platform::windows {

namespace {
// The counter's English path, whatever the language of this Windows (a Russian Windows names it
// "Модуль GPU").
constexpr const wchar_t* kCounterPath = L"\\GPU Engine(*)\\Utilization Percentage";
// How often a collection's array may grow between asking its size and reading it.
constexpr int kArrayTries = 4;
}  // namespace

struct PdhEngineCounter::Pdh {
  SystemLibrary library{L"pdh.dll"};
  decltype(&PdhOpenQueryW) openQuery = library.entry<decltype(&PdhOpenQueryW)>("PdhOpenQueryW");
  decltype(&PdhAddEnglishCounterW) addCounter = library.entry<decltype(&PdhAddEnglishCounterW)>("PdhAddEnglishCounterW");
  decltype(&PdhCollectQueryData) collect = library.entry<decltype(&PdhCollectQueryData)>("PdhCollectQueryData");
  decltype(&PdhGetFormattedCounterArrayW) values =
      library.entry<decltype(&PdhGetFormattedCounterArrayW)>("PdhGetFormattedCounterArrayW");
  decltype(&PdhCloseQuery) closeQuery = library.entry<decltype(&PdhCloseQuery)>("PdhCloseQuery");
  PDH_HQUERY query = nullptr;
  PDH_HCOUNTER counter = nullptr;
  bool primed = false;  // the open query has had its first collection

  bool complete() const { return openQuery && addCounter && collect && values && closeQuery; }
};

PdhEngineCounter::PdhEngineCounter() = default;

PdhEngineCounter::~PdhEngineCounter() { close(); }

bool PdhEngineCounter::open() {
  if (missing_) return false;
  if (!pdh_) {
    pdh_ = std::make_unique<Pdh>();
    if (!pdh_->complete()) {
      missing_ = true;
      pdh_.reset();
      return false;
    }
  }
  if (pdh_->query) return true;
  if (pdh_->openQuery(nullptr, 0, &pdh_->query) != ERROR_SUCCESS) {
    pdh_->query = nullptr;
    missing_ = true;
    return false;
  }
  // Before Windows 10 1709 (and under Wine) there is no such object.
  if (pdh_->addCounter(pdh_->query, kCounterPath, 0, &pdh_->counter) != ERROR_SUCCESS) {
    close();
    missing_ = true;
    pdh_.reset();
    return false;
  }
  pdh_->primed = false;
  return true;
}

void PdhEngineCounter::close() {
  if (!pdh_ || !pdh_->query) return;
  pdh_->closeQuery(pdh_->query);
  pdh_->query = nullptr;
  pdh_->counter = nullptr;
  pdh_->primed = false;
}

std::optional<std::vector<EngineSample>> PdhEngineCounter::collect() {
  if (!open()) return std::nullopt;
  if (pdh_->collect(pdh_->query) != ERROR_SUCCESS) {
    close();
    return std::nullopt;
  }
  if (!pdh_->primed) {
    pdh_->primed = true;
    return std::nullopt;
  }
  std::vector<BYTE> buffer;
  DWORD size = 0, count = 0;
  DWORD status = PDH_MORE_DATA;
  const DWORD format = PDH_FMT_DOUBLE | PDH_FMT_NOCAP100;
  for (int i = 0; i < kArrayTries && status == PDH_MORE_DATA; ++i) {
    auto* items = buffer.empty() ? nullptr : reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
    status = static_cast<DWORD>(pdh_->values(pdh_->counter, format, &size, &count, items));
    // Asked with a buffer too small (instances added between the calls), PDH's size is no guide:
    // the buffer grows by half at least.
    if (status == PDH_MORE_DATA) buffer.assign(std::max<size_t>(size, buffer.size() + buffer.size() / 2), 0);
    size = static_cast<DWORD>(buffer.size());
  }
  std::vector<EngineSample> samples;
  // No instance at all: no process uses any adapter. (PDH_NO_DATA says less: no answer.)
  if (status == ERROR_SUCCESS && (count == 0 || buffer.empty())) return samples;
  if (status != ERROR_SUCCESS) return std::nullopt;
  const auto* items = reinterpret_cast<const PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
  samples.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    EngineSample sample;
    if (items[i].szName) sample.instance = narrow(items[i].szName);
    const PDH_FMT_COUNTERVALUE& value = items[i].FmtValue;
    if (value.CStatus == PDH_CSTATUS_VALID_DATA || value.CStatus == PDH_CSTATUS_NEW_DATA)
      sample.percent = value.doubleValue;
    samples.push_back(std::move(sample));
  }
  return samples;
}

}  // namespace platform::windows
