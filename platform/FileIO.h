// FileIO.h - platform layer service (interface).
#ifndef PTIOLITE_PLATFORM_FILEIO_H
#define PTIOLITE_PLATFORM_FILEIO_H
#endif
