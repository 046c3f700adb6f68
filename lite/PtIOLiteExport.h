/* PtIOLiteExport.h - the export macros of ptiolite, in plain C for both of its public headers. */
#ifndef PTIOLITE_PTIOLITEEXPORT_H
#define PTIOLITE_PTIOLITEEXPORT_H

/* PTIOLITE_API marks a declaration that the library exports: dllexport while the library itself
 * is built, dllimport for its hosts on Windows; default visibility elsewhere, where everything
 * else is hidden. PTIOLITE_C_API is the same for the functions of the C interface. */
#if defined(_WIN32)
#if defined(PTIOLITE_BUILDING)
#define PTIOLITE_API __declspec(dllexport)
#else
#define PTIOLITE_API __declspec(dllimport)
#endif
#else
#define PTIOLITE_API __attribute__((visibility("default")))
#endif

#define PTIOLITE_C_API PTIOLITE_API

#endif /* PTIOLITE_PTIOLITEEXPORT_H */
