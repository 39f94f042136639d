// The console's own parameters with their defaults, registered from the parameter table in its
// order: the order of the parameter file and of the editor's rows.
#include "param_table.h"
#include "params.h"

namespace params {

void INIT_PARAM() {
    for (const param_table::ParamSpec &spec : param_table::specs())
        PARAM_ADD(spec.name, param_table::defaultOf(spec), spec.section, spec.allowed, spec.unit);
}

} // namespace params
