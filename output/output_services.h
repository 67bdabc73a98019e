// output_services.h: what the tables-and-output layer installs at start-up for the layers below it.
#pragma once

namespace zolvin {

// Registers the text object's record with the object factory (type code 6,
// record type 33) and installs FREMEM, whose report becomes a text object
// shown through the view display. Call once at start-up.
void installOutputServices();

} // namespace zolvin
