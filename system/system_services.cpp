// system_services.cpp: the system layer's start-up installation.
#include "system/system_services.h"

#include "system/logl_records.h"
#include "system/ml_estimation_dialog.h"
#include "system/pool_dialog.h"
#include "system/pool_records.h"
#include "system/system_dialog.h"
#include "system/system_estimation.h"
#include "system/system_records.h"

namespace zolvin {

// Runs the layer's installers in sequence at start-up: the system and logl records, a dialog
// registration, the pool records, the estimators, and finally the system and pool dialogs.
void installSystemServices()
{
    installSystemRecords();
    installLoglRecords();
    registerMLEstimationDialog();
    installPoolRecords();
    installSystemEstimators();
    installSystemDialogs();
    installPoolDialogs();
}

} // namespace zolvin
