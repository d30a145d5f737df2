#include "core/RichTextBox.h"

// RichTextBox is an interface; this file gives its meta-object a home.
