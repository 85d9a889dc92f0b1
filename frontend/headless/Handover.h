#pragma once
// `korvel --headless` hands the process over to `korvel-headless`, the same front end in a program
// linked to no Qt library: the window's libraries (Qt, ICU, OpenGL, fontconfig) then cost the
// machine nothing, which matters on the small rigs and servers that run without a window.
#include <string>

namespace frontend::headless {

// The headless program beside the running executable.
std::string headlessProgramPath();
// Replaces the process by the headless program with the same arguments. Returns only when that
// program cannot be started (then the caller runs the headless front end itself).
void handOver(int argc, char** argv);

}  // namespace frontend::headless
