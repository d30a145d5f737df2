#pragma once

#include <QPixmap>

// vidascope's own picture for its About window: a screen with a play mark.
QPixmap VidascopeLogo();
