// The font library keeps its matched patterns behind offsets rather than
// pointers, so the leak checker cannot see that the process-wide font map
// still holds them; its allocations are not ours to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
