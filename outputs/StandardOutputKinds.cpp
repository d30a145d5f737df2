#include "outputs/StandardOutputKinds.h"

#include "core/OutputFactory.h"
#include "core/OutputTypes.h"
#include "outputs/EncoderOutput.h"
#include "outputs/FileOutput.h"
#include "outputs/HTTPOutput.h"

void RegisterStandardOutputKinds(OutputFactory& factory) {
    factory.Register(OutputTypeFile, [] { return std::make_unique<clsZNTFileOutput>(); });
    factory.Register(OutputTypeEncoder, [] { return std::make_unique<clsZNTEncoderOutput>(); });
    factory.Register(OutputTypeHTTP, [] { return std::make_unique<clsZNTHTTPOutput>(); });
}

void RegisterStandardOutputKinds() {
    RegisterStandardOutputKinds(OutputFactory::instance());
}
