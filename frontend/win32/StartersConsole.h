#pragma once
// korvel.exe has a window and so no console of its own. What it writes to standard output and
// standard error (the help, the version, the report trace, the platform's warnings) goes to the
// console of the program that started it, when it was started from one.
namespace frontend::win32 {

// Points standard output and standard error that lead nowhere at the starter's console, if it
// has one; a stream that the starter redirected (a file, a pipe) stays where it was sent.
void useStartersConsole();

}  // namespace frontend::win32
