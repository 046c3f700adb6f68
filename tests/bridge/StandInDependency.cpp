// StandInDependency.cpp - the stand-in full library's own dependency (see StandInDependency.h).
#include "StandInDependency.h"

extern "C" bool PtioStandInDependencyPresent() { return true; }
