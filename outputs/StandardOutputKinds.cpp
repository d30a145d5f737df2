/*
 * Ties each standard output type to a function that makes its object, so code holding only a type
 * can get the matching output from the factory.
 */
#include "outputs/StandardOutputKinds.h"

#include "core/OutputFactory.h"
#include "core/OutputTypes.h"
#include "outputs/DABOutput.h"
#include "outputs/EncoderOutput.h"
#include "outputs/FileOutput.h"
#include "outputs/HTTPOutput.h"
#include "outputs/SerialOutput.h"
#include "outputs/WebOutput.h"

void RegisterStandardOutputKinds(OutputFactory& factory) {
    // Registering builds no output: each lambda makes a new object, owned by its caller, whenever
    // it is called.
    factory.Register(OutputTypeFile, [] { return std::make_unique<clsZNTFileOutput>(); });
    factory.Register(OutputTypeSerial, [] { return std::make_unique<clsZNTSerialOutput>(); });
    factory.Register(OutputTypeDAB, [] { return std::make_unique<clsZNTDABOutput>(); });
    factory.Register(OutputTypeEncoder, [] { return std::make_unique<clsZNTEncoderOutput>(); });
    factory.Register(OutputTypeHTTP, [] { return std::make_unique<clsZNTHTTPOutput>(); });
    factory.Register(OutputTypeWeb, [] { return std::make_unique<clsZNTWebOutput>(); });
}

// Fills the shared factory; the other overload fills whichever one it is given.
void RegisterStandardOutputKinds() {
    RegisterStandardOutputKinds(OutputFactory::instance());
}
