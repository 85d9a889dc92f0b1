// Under LeakSanitizer (the asan preset): fontconfig keeps a few blocks of its own until the
// process ends, since Qt's font database never asks it to clean up. They are not the program's
// memory, so they are not reported. Without the sanitizer nothing calls this.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
