/*
 * Returns a default-constructed host::Builder; the inputs have no effect on it.
 */
#include "app_assembly.h"

host::Builder assemble_app(const AssemblyInputs& inputs) {
  (void)inputs;
  host::Builder b;
  return b;
}
