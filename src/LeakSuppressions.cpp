// Leak-checker settings for sanitizer builds of the app and the test binary. Linked into each
// executable directly, not through a library, so the linker cannot drop them.
//
// Fontconfig keeps its font sets behind encoded pointers that the leak checker cannot follow, and its
// configuration parser keeps small buffers for the process; GTK, WebKit and the libraries under them
// keep process-lifetime allocations. Library frames have no frame pointers, so allocations are
// unwound slowly for the suppressions to match.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libexpat.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libwebkit2gtk-4.1.so\n";
}

extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0:print_suppressions=0"; }
