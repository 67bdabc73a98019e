// model_services.h: what the model layer installs at start-up.
#pragma once

namespace zolvin {

// The record of text-specified equation sets (type 43) and the model object (its family and
// the model hook).
void installModelServices();

} // namespace zolvin
