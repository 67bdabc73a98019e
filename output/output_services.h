// output_services.h: what the tables-and-output layer installs at start-up for the layers below it.
#pragma once

namespace zolvin {

// Registers the records of text objects (type code 6, record type 33) and
// tables (type code 5, record type 29) with the object factory, makes the optimiser's traces text
// objects, and installs FREMEM, whose report becomes a text object shown through the view display.
// Call once at start-up.
void installOutputServices();

} // namespace zolvin
