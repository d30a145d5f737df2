#pragma once

#include <QDialog>
#include <QString>

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;

// The one-line input window of GoodInputBox: prompt, entry field, Cancel and
// OK. It stays above other windows. OK, Cancel, Escape and the close box only
// hide it; the caller reads the outcome and destroys it.
class frmGoodInputBox : public QDialog {
    Q_OBJECT
public:
    explicit frmGoodInputBox(QWidget* owner = nullptr);

    QLabel* lblCaption = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;

    // Set when the window is made, cleared only by OK.
    bool Cancelled() const { return m_cancelled; }
    QString ResultText() const { return m_result; }

    // Further typing stops at this many characters (0: no limit); a longer
    // text already in the field stays whole.
    void SetMaxLength(int maxLength);
    int MaxLength() const { return m_maxLength; }
    // The character shown for each typed one; a null character shows the text.
    void SetMaskCharacter(QChar mask);
    QChar MaskCharacter() const { return m_mask; }
    void SetDefaultText(const QString& text);

public slots:
    void cmdOK_Click();
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_cancelled = true;
    QString m_result;
    int m_maxLength = 0;
    QChar m_mask;
};

// Asks for one line of text. Prompt and Title are trimmed; Default is shown
// whole; MaxLength limits typing (0: none); PasswordChar's first character
// masks the text; BackColour is a colour value or system colour code (see
// SystemColour.h); Font, else the owner's font, becomes the window's font.
// Modal shows it modally; otherwise the call waits for it, letting events
// run. True when the user cancelled (Result then empty); false after OK with
// Result the text exactly as entered. The owner, if any, is shown and
// brought to the front again afterwards.
bool GoodInputBox(const QString& Prompt, const QString& Title, const QString& Default,
                  int MaxLength, QString& Result, QWidget* OwnerForm, const QString& PasswordChar,
                  bool Modal, quint32 BackColour, const QFont* Font);
