// Globals that the host kit expects every module to export beside its entry function.
extern "C" {
__attribute__((visibility("default"))) void* g_maxon = nullptr;
__attribute__((visibility("default"))) void* g_CpuYieldDelegate = nullptr;
}
