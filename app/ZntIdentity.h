#pragma once

// Sets the identity of the main program: its title and file name (log and
// temporary file names, the previous-copy check), its version information
// and the application's names.
void SetZntIdentity();
