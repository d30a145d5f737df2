/*
 * Connects the output kind codes with the functions that run their properties dialogs: one local
 * table is walked, and each row is registered through a small adapter that supplies the missing
 * owner window.
 */
#include "dialogs/OutputDialogRegistry.h"

#include "core/OutputTypes.h"
#include "dialogs/DABOutputDialog.h"
#include "dialogs/EncoderOutputDialog.h"
#include "dialogs/FileOutputDialog.h"
#include "dialogs/HTTPOutputDialog.h"
#include "dialogs/SerialOutputDialog.h"
#include "dialogs/StandardDialogs.h"
#include "dialogs/WebOutputDialog.h"

void RegisterOutputKindDialogs() {
    using Run = OutputPtr (*)(QWidget*, const OutputPtr&);
    const struct {
        qint32 kind;
        Run run;
    } dialogs[] = {
        {OutputTypeWeb, &RunWebOutputDialog},   {OutputTypeEncoder, &RunEncoderOutputDialog},
        {OutputTypeFile, &RunFileOutputDialog}, {OutputTypeDAB, &RunDABOutputDialog},
        {OutputTypeHTTP, &RunHTTPOutputDialog}, {OutputTypeSerial, &RunSerialOutputDialog}};
    // The service window shows the output dialogs without an owner window.
    for (const auto& entry : dialogs) {
        // The callback captures the function pointer by value, because the table is a local that
        // is gone by the time a registered dialog is run.
        const Run run = entry.run;
        RegisterOutputPropertiesDialog(
            entry.kind, [run](const OutputPtr& output) { return run(nullptr, output); });
    }
}
