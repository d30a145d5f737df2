#pragma once

// Registers every output kind with the program-wide output factory (so that
// services create their stored outputs) and every kind's properties dialog
// (so that "Add Output" and editing open it). The program calls it once at
// start, before any service window loads.
void RegisterOutputKinds();
