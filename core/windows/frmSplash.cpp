/*
 * Builds the start-up window in code and fills it with the program's version details, the platform
 * name and a logo. The constructor first creates the widgets with a logo that needs no file, then
 * loadStep writes the texts and swaps in a picture from the program folder if one can be read.
 * Later calls change the action line or the stay-on-top state. SetCurrentAction lets events run,
 * so its callers must be ready for other handlers to run inside that call.
 */
#include "core/windows/frmSplash.h"

#include "core/FileHelpers.h"
#include "core/ProgramVersion.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Painted at run time, so a logo exists even without a picture file. QPixmap needs the application
// object to exist first.
QPixmap frmSplash::BuiltInLogo() {
    QPixmap logo(120, 120);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 120);
    fill.setColorAt(0, QColor(0x2a, 0x6f, 0xb8));
    fill.setColorAt(1, QColor(0x12, 0x2f, 0x5a));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    // Leaves a transparent edge of 4 pixels on each side: 4 + 112 + 4 = 120.
    painter.drawRoundedRect(QRectF(4, 4, 112, 112), 16, 16);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(36);
    painter.setFont(font);
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("ZNT"));
    return logo;
}

namespace {

QString NamedPlatform(const OSVersionInfo& version) {
    const int major = version.MajorVersion;
    const int minor = version.MinorVersion;
    switch (version.PlatformId) {
    case OSPlatformWindows9x:
        if (minor == 0)
            return QStringLiteral("Windows 95");
        if (minor == 10)
            return QStringLiteral("Windows 98");
        return QString();
    case OSPlatformWindowsNT:
        // For major version 3 the minor number is shown after "v3.", while version 4 shows just
        // the major number.
        if (major == 3)
            return QStringLiteral("Windows NT v3.") + QString::number(minor);
        if (major == 4)
            return QStringLiteral("Windows NT v") + QString::number(major);
        if (major == 5)
            return minor == 0 ? QStringLiteral("Windows 2000") : QStringLiteral("Windows XP/2003");
        if (major == 6)
            return minor == 0 ? QStringLiteral("Windows Vista/2008")
                              : QStringLiteral("Windows 7/2008 R2");
        return QString();
    case OSPlatformLinux:
        return QStringLiteral("Linux %1.%2").arg(major).arg(minor);
    default:
        return QString();
    }
}

QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

frmSplash::frmSplash(QWidget* parent, const QString& programFolder, const QPixmap& builtInLogo)
    : QDialog(parent) {
    // The widgets must exist before loadStep, which writes to the labels and may replace the logo.
    // A null picture or an empty folder selects the built-in logo or the application's own folder.
    buildWindow(builtInLogo.isNull() ? BuiltInLogo() : builtInLogo);
    loadStep(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
}

void frmSplash::buildWindow(const QPixmap& builtInLogo) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    fraMainFrame = new QFrame(this);
    fraMainFrame->setFrameShape(QFrame::Box);
    pnlLogo = new QFrame(fraMainFrame);
    pnlLogo->setFrameShape(QFrame::Panel);
    pnlLogo->setFrameShadow(QFrame::Sunken);
    imgTVLogo = NewLabel(QStringLiteral("imgTVLogo"), QString(), pnlLogo);
    imgTVLogo->setPixmap(builtInLogo);
    // The panel holds two logo labels with one visible at a time. A hidden widget takes no room in
    // the layout, so loadStep can switch between them without rearranging anything.
    imgLogo = NewLabel(QStringLiteral("imgLogo"), QString(), pnlLogo);
    imgLogo->hide();
    auto* logoLayout = new QHBoxLayout(pnlLogo);
    logoLayout->addWidget(imgTVLogo);
    logoLayout->addWidget(imgLogo);

    lblProductName = NewLabel(QStringLiteral("lblProductName"), tr("ProductName"), fraMainFrame);
    QFont big = lblProductName->font();
    // A 10-point default font becomes 18 points, so the heading keeps its proportion to the other
    // labels.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblProductName->setFont(big);
    lblCompanyProduct =
        NewLabel(QStringLiteral("lblCompanyProduct"), tr("Company Name"), fraMainFrame);
    lblVersion = NewLabel(QStringLiteral("lblVersion"), tr("Version"), fraMainFrame);
    lblPlatform = NewLabel(QStringLiteral("lblPlatform"), tr("Platform"), fraMainFrame);
    lblCopyright = NewLabel(QStringLiteral("lblCopyright"), QString(), fraMainFrame);
    lblWarning = NewLabel(QStringLiteral("lblWarning"),
                          tr("This program is protected by copyright law. Unauthorised copying "
                             "or distribution of it, or of any part of it, is not permitted."),
                          fraMainFrame);
    lblWarning->setWordWrap(true);
    lblCurrentAction = NewLabel(QStringLiteral("lblCurrentAction"), QString(), fraMainFrame);
    cmdOK = new QPushButton(tr("OK"), fraMainFrame);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // Starts hidden, and cmdOK_Click hides it again after use.
    cmdOK->hide();
    connect(cmdOK, &QPushButton::clicked, this, &frmSplash::cmdOK_Click);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblCompanyProduct);
    texts->addWidget(lblProductName);
    texts->addWidget(lblVersion);
    texts->addWidget(lblPlatform);
    texts->addStretch(1);
    auto* grid = new QGridLayout(fraMainFrame);
    grid->addWidget(pnlLogo, 0, 0, Qt::AlignTop);
    grid->addLayout(texts, 0, 1);
    grid->addWidget(lblCopyright, 1, 0, 1, 2);
    grid->addWidget(lblWarning, 2, 0, 1, 2);
    grid->addWidget(lblCurrentAction, 3, 0);
    grid->addWidget(cmdOK, 3, 1, Qt::AlignRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(fraMainFrame);
    setMinimumWidth(480);
}

void frmSplash::loadStep(const QString& programFolder) {
    lblVersion->setText(QStringLiteral("Version ") + ProgramVersion::Text());
    lblProductName->setText(ProgramVersion::ProductName);
    lblCompanyProduct->setText(ProgramVersion::CompanyName);
    lblCopyright->setText(ProgramVersion::LegalCopyright);
    // Comes before the platform label is set, since that text is formed from OSVersion.
    ReadOSVersion();
    lblPlatform->setText(PlatformText(OSVersion));

    const QString logoFile = QDir(programFolder).filePath(QStringLiteral("LOGO.BMP"));
    // Only a regular file, and none larger than a logo picture could be.
    constexpr qint64 kMaxLogoBytes = 64 * 1024 * 1024;
    QByteArray bytes;
    // The length test skips an empty file before any read; the read itself is bounded by the limit
    // of 67,108,864 bytes.
    if (GetFileLength(logoFile) > 0 &&
        ReadRegularFile(logoFile, kMaxLogoBytes, bytes) == RegularFileRead::Read) {
        // A file that is no picture leaves the built-in logo.
        QPixmap picture;
        // No format is given, so Qt recognises the picture by its contents and not by the file's
        // ending.
        picture.loadFromData(bytes);
        if (!picture.isNull()) {
            imgTVLogo->hide();
            imgLogo->setPixmap(picture);
            imgLogo->show();
        }
    }
    m_floating = false;
}

QString frmSplash::PlatformText(const OSVersionInfo& version) {
    QString text = NamedPlatform(version);
    if (text.isEmpty())
        text = QStringLiteral("Platform");
    // The service-pack text ends at its first NUL.
    QString servicePack = version.ServicePack.section(QChar(0), 0, 0);
    if (!servicePack.isEmpty()) {
        // Keeps the part before the first comma: "Service Pack 1, v.100" is shown as " (Service
        // Pack 1)" after the platform name. An empty service pack adds no brackets.
        servicePack = servicePack.section(QLatin1Char(','), 0, 0);
        text += QStringLiteral(" (") + servicePack + QLatin1Char(')');
    }
    return text;
}

void frmSplash::SetCurrentAction(const QString& text) {
    lblCurrentAction->setText(text);
    emit currentActionChanged(text);
    // Lets the new text be painted while the caller is still busy and not returning to the event
    // loop. Other handlers, including a click on OK, may run here, so nothing in this method uses
    // the window afterwards.
    QCoreApplication::processEvents();
}

void frmSplash::SetFloating(bool newVal) {
    m_floating = newVal;
    // Must be read before the flag changes, because setWindowFlag hides a visible window; without
    // the second show() the splash would vanish.
    const bool shown = isVisible();
    // Set around that show() so that the window returns without taking the focus from the one in
    // use, then cleared so that later shows activate normally.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowFlag(Qt::WindowStaysOnTopHint, newVal);
    if (shown)
        show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void frmSplash::cmdOK_Click() {
    cmdOK->hide();
    // Hides the window and, if it was run with exec(), ends that call with Accepted.
    accept();
}
