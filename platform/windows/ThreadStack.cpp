// The stack below the caller's frame holds nothing anyone reads again: its pages are reset (the
// system may drop them and hand out zeroed ones when they are touched again), keeping 16 KB below
// the caller for what it calls next, the reset itself among it.
#include "platform/ThreadStack.h"

#include <windows.h>

#include <cstdint>

namespace platform {
namespace {

// The lowest committed page of the thread's stack (the guard page is below it), from the thread's
// information block. The block is read through the segment register, which GCC's bounds check
// takes for an access to an empty array.
uintptr_t stackLimit() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  const auto* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
  return reinterpret_cast<uintptr_t>(tib->StackLimit);
#pragma GCC diagnostic pop
}

}  // namespace

void giveBackUnusedStack() {
  constexpr uintptr_t kKept = 16 * 1024;
  constexpr uintptr_t kPage = 4096;
  const volatile char here = 0;
  const uintptr_t low = stackLimit();
  const uintptr_t sp = reinterpret_cast<uintptr_t>(&here);
  if (sp < low + kKept + kPage) return;
  const uintptr_t high = (sp - kKept) & ~(kPage - 1);
  VirtualAlloc(reinterpret_cast<void*>(low), high - low, MEM_RESET, PAGE_READWRITE);
}

}  // namespace platform
