#pragma once

class OutputFactory;

// Registers the class of every output kind that the program offers, so that
// services can create their outputs when they load. Called once at start.
void RegisterStandardOutputKinds(OutputFactory& factory);
void RegisterStandardOutputKinds();
