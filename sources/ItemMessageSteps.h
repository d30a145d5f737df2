#pragma once

#include <QString>

class ServiceWindow;
class RichTextBox;
class clsZNTItemInfo;
class MessageKeys;

// Steps shared by both key forms of the item messages.

// The notes conversions through the window's rich-text box: plain text to
// the box's rich form, and rich text to its plain form.
QString NotesPlainToRich(RichTextBox& box, const QString& plain);
QString NotesRichToPlain(RichTextBox& box, const QString& rich);

// True for a notes value that carries notes (not empty and not exactly
// "Maybe", the sender's word for "unknown").
bool IsNotesValue(const QString& value);

// Sets field to value when value is not empty.
void SetWhenPresent(const QString& value, QString& field);

// Adds the picture named by key and by key with 1 to 50 appended, each
// once (letter case ignored).
void AddPictureKeys(const MessageKeys& keys, const QString& key, clsZNTItemInfo& item);

// The end of both forms: the joined artists when none were given, the
// first artist's link as the cart artists' link when that is empty, and
// the result (empty or not) by the service's timing setting.
qint32 FinishItemMessage(ServiceWindow& owner, clsZNTItemInfo& item);
