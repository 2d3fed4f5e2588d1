// Texts made from the operation table (kernel/operations.h): the Python
// functions' signatures and docstrings, and the generated parts of the
// manual page, docs/operations.md and the package's stub. The Python module
// and the ordwell_opdocs tool (app/gen/) both use them, so a page and the
// running program say the same.
#pragma once
#include "kernel/operations.h"

#include <string>

// "filter(image, operator, *, rect=None)".
std::string PythonSignature(const Operation& op);
// The function's docstring: the signature, what it does, each argument.
std::string OperationDocstring(const Operation& op);
// The manual page's lines for every operation (between its markers).
std::string ManOperations();
// docs/operations.md, whole.
std::string MarkdownOperations();
// python/ordwell/__init__.pyi, whole.
std::string PythonStub();
