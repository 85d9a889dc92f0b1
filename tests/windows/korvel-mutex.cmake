# Read by CTest after the test programs' own lists: the test that takes the program's
# single-instance name "Korvel" runs alone with the tests that start korvel.exe, which would find
# the name taken and say that the program runs already.
set_tests_properties("test_windows.MutexInstance.TheProgramsOwnNameHasNoNamespacePrefix" PROPERTIES RESOURCE_LOCK korvel_exe)
