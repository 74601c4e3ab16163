// fontconfig keeps a cache for the life of the process that it never frees;
// the leak checker would report it after every window test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
