/*
 * Turns captured output lines into records that tests can count or match by their leading bytes.
 * Trace() does the parsing, the prefix checks work on one parsed report, and HeartbeatsIn() joins
 * the two for a process's lines.
 */
#pragma once
// The program's --trace lines read back: each report with the milliseconds since the start, its
// direction and its bytes.
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "support/HeadlessProcess.h"

namespace e2e {

struct TraceLine {
  long ms;
  bool out;
  std::vector<int> bytes;
};

inline std::vector<TraceLine> Trace(const QStringList& lines) {
  // Anchored at both ends, so other output fails to match and is skipped; a report with no bytes
  // still matches.
  static const QRegularExpression kTrace(QStringLiteral("^trace (\\d+) (out|in)((?: [0-9A-F]{2})*)$"));
  std::vector<TraceLine> trace;
  for (const QString& line : lines) {
    const QRegularExpressionMatch m = kTrace.match(line);
    if (!m.hasMatch()) continue;
    TraceLine t{m.captured(1).toLong(), m.captured(2) == "out", {}};
    // The group begins with a space, whose empty first piece is skipped: " 00 13 2F" gives 0, 19,
    // 47.
    for (const QString& hex : m.captured(3).split(' ', Qt::SkipEmptyParts)) t.bytes.push_back(hex.toInt(nullptr, 16));
    trace.push_back(std::move(t));
  }
  return trace;
}

// The size check comes first, so a short report is never read past its end.
inline bool StartsWith(const TraceLine& t, std::initializer_list<int> prefix) {
  return t.bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), t.bytes.begin());
}

// A report whose bytes after `prefix` are all 0.
inline bool IsOnly(const TraceLine& t, std::initializer_list<int> prefix) {
  return StartsWith(t, prefix) && std::all_of(t.bytes.begin() + static_cast<long>(prefix.size()), t.bytes.end(),
                                              [](int b) { return b == 0; });
}

// At least one byte after the prefix must be non-zero.
inline bool IsHeartbeat(const TraceLine& t) { return t.out && StartsWith(t, {0, 19, 47}) && !IsOnly(t, {0, 19, 47}); }

inline long HeartbeatsIn(headless_test::HeadlessProcess& run) {
  const std::vector<TraceLine> trace = Trace(run.lines());
  return std::count_if(trace.begin(), trace.end(), IsHeartbeat);
}

}  // namespace e2e
