// Module.h - platform layer service (interface).
#ifndef PTIOLITE_PLATFORM_MODULE_H
#define PTIOLITE_PLATFORM_MODULE_H
#endif
