/*
 * Makes the output kinds known first, then the dialogs that edit them.
 */
#include "app/OutputKindRegistration.h"

#include "dialogs/OutputDialogRegistry.h"
#include "outputs/StandardOutputKinds.h"

void RegisterOutputKinds() {
    RegisterStandardOutputKinds();
    RegisterOutputKindDialogs();
}
