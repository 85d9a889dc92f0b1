// What the sanitizer presets must not report of Qt's and fontconfig's own doings; without a
// sanitizer nothing calls these.

// LeakSanitizer (asan): fontconfig keeps a few blocks of its own until the process ends, since
// Qt's font database never asks it to clean up. They are not the program's memory.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// ThreadSanitizer (tsan): Qt's raster paint engine draws large pictures on its own thread pool,
// whose threads it orders with QMutex and QSemaphore on raw futexes, which ThreadSanitizer does
// not see; every race it reports there lies between Qt's own threads.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() { return "race:libQt6Core.so\nrace:libQt6Gui.so\n"; }
