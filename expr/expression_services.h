// expression_services.h: the expression layer's start-up call, which installs its compiler and
// evaluator where the lower layers ask for them.
#pragma once

namespace zolvin {

// Installs the sample conditions' expression factory (IF conditions compile
// and run here), the object core's expression hook (integer arguments written
// as expressions) and the series layer's expression hook (FILL items, lag and
// difference items). Call once at start-up, after the lower layers.
void installExpressionServices();

} // namespace zolvin
