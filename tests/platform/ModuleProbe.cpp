// ModuleProbe.cpp - the smallest loadable module, for the module service's tests to load, find and
// locate. It does nothing when loaded.
extern "C" int ptiolite_module_probe() { return 1; }
