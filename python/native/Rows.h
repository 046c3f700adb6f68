// Rows.h - the files of a chunk, stated and, where they changed, read, as the compact rows that
// the vault index stores and that a cluster's workers send back many to a message.
#ifndef PTIOLITE_PYTHON_ROWS_H
#define PTIOLITE_PYTHON_ROWS_H

#include <pybind11/pybind11.h>

namespace PtIOLite::Python {

// Adds _index_rows to the module.
void RegisterRows(pybind11::module_& module);

} // namespace PtIOLite::Python

#endif // PTIOLITE_PYTHON_ROWS_H
