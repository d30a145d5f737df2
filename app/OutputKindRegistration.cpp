#include "app/OutputKindRegistration.h"

#include "dialogs/HTTPOutputDialogCommon.h"
#include "outputs/StandardOutputKinds.h"

void RegisterOutputKinds() {
    RegisterStandardOutputKinds();
    RegisterOutputKindDialogs();
}
