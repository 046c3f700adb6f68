// StandInDependency.h - a library the stand-in full library depends on, to be found beside it.
#ifndef PTIOLITE_TESTS_BRIDGE_STANDINDEPENDENCY_H
#define PTIOLITE_TESTS_BRIDGE_STANDINDEPENDENCY_H

// Always true; it is there to be called, so that the stand-in cannot load without this library.
extern "C" bool PtioStandInDependencyPresent();

#endif // PTIOLITE_TESTS_BRIDGE_STANDINDEPENDENCY_H
