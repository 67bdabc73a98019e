// filter_procedures.h: the start-up registration of the series filters HPF and SMOOTH.
#pragma once

namespace zolvin {

// Fills the series procedure slots of SMOOTH (101) and HPF (104) and
// registers the filters' dialogs.
void installFilterProcedures();

} // namespace zolvin
