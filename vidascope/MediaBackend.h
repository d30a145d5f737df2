#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Whether Qt's media back-end can build a player here. Qt's GStreamer
// back-end builds its pipeline from GStreamer elements as the player, its
// video output and its audio output are made; where one of them is missing
// (no GStreamer plugins installed) it fails hard instead of reporting it, so
// the tester looks the elements up before it makes a player.
namespace MediaBackend {

// The GStreamer elements that a player, its outputs and opening a file need.
QStringList NeededElements();

// The needed elements that hasElement does not find.
QStringList MissingElements(const std::function<bool(const QString&)>& hasElement);

// Empty when a player can be made; else the text the tester shows: what is
// missing and which packages bring it. Only the GStreamer back-end (Qt's
// default here; QT_MEDIA_BACKEND chooses another) is looked at.
QString Problem();

} // namespace MediaBackend
