/*
 * Runs the tester's window: a typed or stored URL goes to the player, and what the player signals
 * about the stream comes back as text. Go hands the URL box's text to the player and to m_history,
 * and showHistory then refills the box from that list. Load belongs once after construction,
 * because each call appends the stored entries again; closeEvent writes the list back. The text
 * boxes hold plain line feeds while TesterTexts works with CR LF, so texts are converted on the
 * way in and out.
 */
#include "vidascope/frmTester.h"

#include "core/FileHelpers.h"
#include "core/windows/frmSplash.h"
#include "vidascope/MediaPlayerControl.h"
#include "vidascope/TesterTexts.h"
#include "vidascope/VidascopeLogo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The text boxes hold line feeds; the texts they show are built with CR LF,
// so that lengths count as the tester's own texts do.
QString ForDisplay(QString text) {
    return text.replace(kCrLf, QStringLiteral("\n"));
}

QString FromDisplay(QString text) {
    // Expects line feeds alone, since a CR LF passed in would become CR CR LF. An "a", a line feed
    // and a "b" grow from 3 characters to 4.
    return text.replace(QLatin1Char('\n'), kCrLf);
}

QPlainTextEdit* NewTextBox(const QString& name, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return box;
}

} // namespace

frmTester::frmTester(QWidget* parent) : QMainWindow(parent) {
    m_player = new MediaPlayerControl(this);
    buildWindow();
    buildMenus();
    // MediaPlayer1 is created in buildWindow, which itself asks m_player for BackendProblem, so
    // the player comes first and gets its output afterwards. With an incomplete back-end this
    // passes nullptr.
    m_player->SetVideoOutput(MediaPlayer1);
    connect(m_player, &MediaPlayerControl::NewStream, this, &frmTester::MediaPlayer1_NewStream);
    connect(m_player, &MediaPlayerControl::ScriptCommand, this,
            &frmTester::MediaPlayer1_ScriptCommand);
}

void frmTester::buildWindow() {
    setObjectName(QStringLiteral("frmTester"));
    setWindowTitle(TesterTexts::Caption());
    // Fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    auto* central = new QWidget(this);
    comboMedia = new QComboBox(central);
    comboMedia->setObjectName(QStringLiteral("comboMedia"));
    comboMedia->setEditable(true);
    // Enter adds no item by itself; the items come from m_history through showHistory.
    comboMedia->setInsertPolicy(QComboBox::NoInsert);
    // Keys reach the box itself, which hands them to its line edit directly:
    // Enter is caught here, on the path a real key press takes.
    comboMedia->installEventFilter(this);
    connect(comboMedia, &QComboBox::editTextChanged, this, &frmTester::updateGoButton);
    connect(comboMedia, &QComboBox::activated, this, &frmTester::updateGoButton);

    // updateGoButton dereferences cmdGo, so the button has to exist before anything changes the
    // box's text.
    cmdGo = new QPushButton(tr("Go"), central);
    cmdGo->setObjectName(QStringLiteral("cmdGo"));
    cmdGo->setEnabled(false);
    connect(cmdGo, &QPushButton::clicked, this, &frmTester::Go);

    // Without a complete media back-end there is no player to show: a
    // video widget would fail as the player did, so the problem stands there.
    QWidget* screen = nullptr;
    if (m_player->BackendProblem().isEmpty()) {
        MediaPlayer1 = new QVideoWidget(central);
        MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
        screen = MediaPlayer1;
    } else {
        lblBackendProblem = new QLabel(m_player->BackendProblem(), central);
        lblBackendProblem->setObjectName(QStringLiteral("lblBackendProblem"));
        lblBackendProblem->setWordWrap(true);
        lblBackendProblem->setAlignment(Qt::AlignCenter);
        lblBackendProblem->setFrameShape(QFrame::Box);
        lblBackendProblem->setMargin(8);
        screen = lblBackendProblem;
    }
    screen->setFixedSize(320, 300);

    fraStreamInfo = new QGroupBox(tr("Stream Information:"), central);
    txtStreamInfo = NewTextBox(QStringLiteral("txtStreamInfo"), fraStreamInfo);
    txtStreamInfo->setReadOnly(true);
    (new QVBoxLayout(fraStreamInfo))->addWidget(txtStreamInfo);

    fraScript = new QGroupBox(tr("Stream Scripts:"), central);
    txtScript = NewTextBox(QStringLiteral("txtScript"), fraScript);
    (new QVBoxLayout(fraScript))->addWidget(txtScript);

    chkInvokeURLS = new QCheckBox(tr("Automatically follow URL script commands"), central);
    chkInvokeURLS->setObjectName(QStringLiteral("chkInvokeURLS"));
    // clicked is not sent for setChecked, so code that ticks the box must call SetInvokeURLs as
    // well.
    connect(chkInvokeURLS, &QCheckBox::clicked, this,
            [this] { m_player->SetInvokeURLs(chkInvokeURLS->isChecked()); });

    auto* top = new QHBoxLayout;
    top->addWidget(comboMedia, 1);
    top->addWidget(cmdGo);
    auto* right = new QVBoxLayout;
    right->addWidget(fraStreamInfo);
    right->addWidget(fraScript);
    right->addWidget(chkInvokeURLS);
    auto* grid = new QGridLayout(central);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(screen, 1, 0, Qt::AlignTop);
    grid->addLayout(right, 1, 1);
    setCentralWidget(central);
    // A fixed border: the window is as large as its contents, never larger.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmTester::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Exit goes through close(), so closeEvent stores the history on this path too.
    file->addAction(tr("E&xit"), this, &QWidget::close);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About"), this, &frmTester::ShowAbout);
}

void frmTester::Load(const QString& commandLine) {
    // The command line's URL is opened before the history is read, so that it
    // stands first in the list.
    if (!commandLine.isEmpty()) {
        comboMedia->setEditText(commandLine);
        Go();
    }
    m_history.Load();
    showHistory(comboMedia->currentText());
    // With U on the command line and A, B stored, the list is U, A, B and U stays in the box. A
    // command line of blanks alone is refused by Go, so A replaces it here.
    if (!m_history.IsEmpty())
        comboMedia->setEditText(m_history.Entries().first());
    if (comboMedia->currentText().isEmpty())
        comboMedia->setEditText(TesterTexts::DefaultTestUrl());
    updateGoButton();
}

void frmTester::Go() {
    const QString url = comboMedia->currentText();
    if (!TesterTexts::CanGo(url))
        return;
    m_player->Open(url);
    // The entry is added without regard to how Open went, and untrimmed, as typed.
    m_history.Opened(url);
    showHistory(url);
}

void frmTester::showHistory(const QString& text) {
    // clear() also empties the edit text and addItems selects the first entry, so the wanted text
    // has to be set after both.
    comboMedia->clear();
    comboMedia->addItems(m_history.Entries());
    comboMedia->setEditText(text);
    updateGoButton();
}

void frmTester::updateGoButton() {
    cmdGo->setEnabled(TesterTexts::CanGo(comboMedia->currentText()));
}

bool frmTester::eventFilter(QObject* watched, QEvent* event) {
    // The type is checked before the cast, which is valid only for key events. Returning true
    // keeps the press from the box, even when Go refuses the text.
    if (watched == comboMedia && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Go();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmTester::closeEvent(QCloseEvent* event) {
    // A failed store is only logged; the window closes all the same.
    if (!m_history.Store())
        qWarning("vidascope: the URL history could not be stored");
    event->accept();
}

void frmTester::MediaPlayer1_NewStream() {
    QStringList codecs;
    // Codec numbers start at 1, so CodecCount itself is included.
    for (qint32 i = 1; i <= m_player->CodecCount(); ++i)
        codecs.append(m_player->GetCodecDescription(i));
    txtStreamInfo->setPlainText(ForDisplay(TesterTexts::StreamInfo(codecs)));
}

void frmTester::MediaPlayer1_ScriptCommand(const QString& type, const QString& parameter) {
    // The box is the log's only store, so text typed into it counts too. Lengths are taken with CR
    // LF: 9990 characters, 20 of them line feeds, become 10010, which is above ScriptLogLimit, so
    // 9999 go and 11 stay ahead of the new command.
    const QString log =
        TesterTexts::AppendScriptCommand(FromDisplay(txtScript->toPlainText()), type, parameter);
    txtScript->setPlainText(ForDisplay(log));
    // setPlainText puts the cursor back at the start, so it is moved to bring the newest command
    // into view.
    txtScript->moveCursor(QTextCursor::End);
    txtScript->ensureCursorVisible();
}

void frmTester::ShowAbout() {
    frmSplash about(this, QString(), VidascopeLogo());
    // The label and the button are set up before exec(), which returns only when the window is
    // closed.
    about.lblPlatform->setText(TesterTexts::PlatformLabel(OSVersion));
    about.cmdOK->show();
    about.exec();
}
