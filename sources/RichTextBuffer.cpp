// The box's members are inline; this file gives its meta-object a home.
#include "sources/RichTextBuffer.h"
