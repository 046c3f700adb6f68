// Scan.h - the local scan: files listed as qdrinfo -r lists them, read on native threads ahead of
// the consumer, without the interpreter lock, and given back as facts dicts in the order of the
// list.
#ifndef PTIOLITE_PYTHON_SCAN_H
#define PTIOLITE_PYTHON_SCAN_H

#include <pybind11/pybind11.h>

namespace PtIOLite::Python {

// Adds _LocalScan to the module.
void RegisterScan(pybind11::module_& module);

} // namespace PtIOLite::Python

#endif // PTIOLITE_PYTHON_SCAN_H
