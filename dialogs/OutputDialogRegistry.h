#pragma once

// Registers the properties dialogs of the six output kinds (HTTP, Serial,
// Encoder, DAB, File, Web) with RegisterOutputPropertiesDialog, so that
// RunOutputProperties finds them. Call once at start-up; calling again
// only registers them again.
void RegisterOutputKindDialogs();
