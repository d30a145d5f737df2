/*
 * Answers each question about a kind code from one table, so a code counts as a kind exactly when
 * it has a row there.
 */
#include "core/OutputTypes.h"

namespace {

struct KindNames {
    qint32 type;
    const char* logWord;
    const char* subkey;
};

// HTTP is the one row whose two words differ: code 14 is logged as "HTTP" but has the subkey
// "HTTPRequest".
constexpr KindNames kKinds[] = {
    {OutputTypeDAB, "DAB", "DAB"},          {OutputTypeEncoder, "Encoder", "Encoder"},
    {OutputTypeFile, "File", "File"},       {OutputTypeRDS, "RDS", "RDS"},
    {OutputTypeSerial, "Serial", "Serial"}, {OutputTypeHTTP, "HTTP", "HTTPRequest"},
    {OutputTypeWeb, "Web", "Web"},
};

// Gives null for a code without a row, such as 6, which the callers turn into false or an empty
// string.
const KindNames* Find(qint32 outputType) {
    for (const KindNames& kind : kKinds) {
        if (kind.type == outputType)
            return &kind;
    }
    return nullptr;
}

} // namespace

bool IsOutputKind(qint32 outputType) {
    return Find(outputType) != nullptr;
}

QString OutputTypeLogWord(qint32 outputType) {
    const KindNames* kind = Find(outputType);
    return kind ? QString::fromLatin1(kind->logWord) : QString();
}

QString OutputTypeSubkey(qint32 outputType) {
    const KindNames* kind = Find(outputType);
    return kind ? QString::fromLatin1(kind->subkey) : QString();
}
