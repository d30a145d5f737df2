#include "outputs/StandardOutputKinds.h"

#include "core/OutputFactory.h"
#include "core/OutputTypes.h"
#include "outputs/FileOutput.h"

void RegisterStandardOutputKinds(OutputFactory& factory) {
    factory.Register(OutputTypeFile, [] { return std::make_unique<clsZNTFileOutput>(); });
}

void RegisterStandardOutputKinds() {
    RegisterStandardOutputKinds(OutputFactory::instance());
}
