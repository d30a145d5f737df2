// File-name rules of a cart: every file of cart n is named after its part's
// folder, "\CST" and the cart number with at least five digits.
#include "playout/CartStore.h"

#include "core/FileHelpers.h"
#include "platform/RegularFile.h"
#include "playout/PlayoutPath.h"

#include <QBuffer>
#include <QFile>

namespace {

bool IsCart(qint32 n) {
    return n >= 1 && n <= NoCarts;
}

// The first line of a non-empty regular file, or the empty text. Only the
// file's start is read: a line longer than any path is cut there.
QString FirstLine(const QString& localPath) {
    constexpr qint64 kMaxLineBytes = 64 * 1024;
    if (GetFileLength(localPath) <= 0)
        return QString();
    QFile file(localPath);
    if (OpenRegularFile(file, QIODevice::ReadOnly) != RegularFileOpen::Opened)
        return QString();
    QByteArray start = file.read(kMaxLineBytes);
    QBuffer buffer(&start);
    buffer.open(QIODevice::ReadOnly);
    return ReadLineLF(&buffer);
}

} // namespace

int GetCartPart(qint32 n) {
    if (n < 0 || n > 10 * CartsPerPart)
        return CartPartCount;
    if (n == 0)
        return 0;
    return (n - 1) / CartsPerPart + 1;
}

QString GetCartPartDirectory(qint32 n) {
    if (n < 0 || n > NoCarts)
        return QString();
    if (n == 0 || n > 10 * CartsPerPart)
        return CartPart[CartPartCount].Directory;
    return CartPart[GetCartPart(n)].Directory;
}

QString GetCartBaseFileName(qint32 n) {
    if (!IsCart(n))
        return QString();
    const int part = n > 10 * CartsPerPart ? CartPartCount : GetCartPart(n);
    return CartPart[part].Directory + QStringLiteral("\\CST") +
           QString::number(n).rightJustified(5, QLatin1Char('0'));
}

QString GetCartPictureFileName(qint32 n, int k) {
    const QString base = GetCartBaseFileName(n);
    if (k <= 1)
        return base + QLatin1Char('.') + PictureFileExtension;
    return base + QLatin1Char('-') + QString::number(k) + QLatin1Char('.') + PictureFileExtension;
}

QString GetCartAudioFileName(qint32 n, bool ignoreLink, bool quotePath) {
    if (n < 0 || n > NoCarts)
        return QString();
    const QString base = GetCartBaseFileName(n);
    QString result = base + QStringLiteral(".WAV");
    if (!ignoreLink && AllowAudioFileLinking) {
        const QString linked = FirstLine(PlayoutLocalPath(base + QStringLiteral(".FLK")));
        if (!linked.isEmpty())
            result = linked;
    }
    return quotePath ? QuotePathIfNeeded(result) : result;
}

QString GetCartNotesFileName(qint32 n, bool& found) {
    if (!IsCart(n))
        return QString();
    const QString base = GetCartBaseFileName(n);
    for (const QString& ext : {QStringLiteral(".RTF"), QStringLiteral(".TXT")}) {
        if (FileExists(PlayoutLocalPath(base + ext))) {
            found = true;
            return base + ext;
        }
    }
    found = false;
    return base + QStringLiteral(".RTF");
}
