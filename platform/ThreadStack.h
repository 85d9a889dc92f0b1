#pragma once
// Gives the system back the pages of the calling thread's stack below the part it is using now,
// for a thread that has just started and waits most of its life. Under Wine every new thread
// (and the program's first) writes nearly a megabyte down its stack before its own code runs, and
// those pages stay the program's own memory for as long as the thread lives; the thread touches
// what it needs again later and gets zeroed pages. Nothing on Linux, where a stack has only the
// pages a thread used.
namespace platform {

void giveBackUnusedStack();

}  // namespace platform
