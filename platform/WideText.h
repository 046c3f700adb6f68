// WideText.h - platform layer service (interface).
#ifndef PTIOLITE_PLATFORM_WIDETEXT_H
#define PTIOLITE_PLATFORM_WIDETEXT_H
#endif
