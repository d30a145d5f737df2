#pragma once

#include <QString>

// Replaces each place where `secret` stands as a word of its own in `text`
// (not joined to a letter or digit on either side) by "******". Text that
// only contains the secret's characters inside a longer word is left alone,
// so a short password never garbles ordinary log lines. An empty secret
// changes nothing.
QString MaskSecret(const QString& text, const QString& secret);
